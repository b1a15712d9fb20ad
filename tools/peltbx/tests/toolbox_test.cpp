// The device toolbox shows what the programs wrote on the device: a counter
// counted by one client appears in the table, paper put into the feeder in
// the state page. PELX_SHOT_DIR=DIR also grabs both pages into DIR.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "pelvdi03.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/vdi/devicecontrol.h"
#include "toolboxwindow.h"

namespace {

using pelx::toolbox::Page;
using pelx::toolbox::ToolboxWindow;

// gives TEST_F its suite name. The argument test needs no fixture and so uses another suite name,
// since GoogleTest does not let TEST and TEST_F share one.
class Toolbox : public pelx::testing::IsolatedTest {};

TEST(ToolboxArguments, ChooseThePage) {
    // Covers no arguments, both known switches, a switch behind other arguments and an unknown
    // one. For {"--device", "3", "-s50"} the first two match nothing and the third picks the
    // counters, while "-s49" falls back to the state page.
    const struct {
        std::vector<std::string> args;
        Page page;
    } cases[] = {
        {{}, Page::State},          {{"-s51"}, Page::State},
        {{"-s50"}, Page::Counters}, {{"--device", "3", "-s50"}, Page::Counters},
        {{"-s49"}, Page::State},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pelx::toolbox::pageFromArguments(c.args), c.page)
            << ::testing::PrintToString(c.args);
}

TEST_F(Toolbox, ShowsCountersAndStateOfTheDevice) {
    pelx::vdi::DeviceControl device;
    std::string error;
    // ASSERT rather than EXPECT, as nothing below makes sense without the sample loaded.
    ASSERT_TRUE(device.loadSample("letter", &error)) << error;
    // The call returns the new total, not the step: 2 here, and 3 after one more is added further
    // down. The counting must come before the window is built, because its constructor does the
    // first read.
    ASSERT_EQ(vdiDevUpdatePCCounter(device.deviceId(), 35, 2), 2);
    ASSERT_EQ(vdiDevUpdatePCCounter(device.deviceId(), 200, 1), 1);

    ToolboxWindow window(device.deviceId());
    window.showPage(Page::Counters);
    EXPECT_EQ(window.currentPage(), Page::Counters);
    QTableWidget* t = window.countersTable();
    ASSERT_EQ(t->rowCount(), 2);
    EXPECT_EQ(t->item(0, 0)->text(), "35");
    EXPECT_EQ(t->item(0, 1)->text(), "Scans sent by e-mail");
    EXPECT_EQ(t->item(0, 2)->text(), "2");
    EXPECT_EQ(t->item(1, 0)->text(), "200");
    // Counter 200 has no text in counterName, so its row is still listed but with an empty
    // description.
    EXPECT_TRUE(t->item(1, 1)->text().isEmpty());
    EXPECT_TRUE(window.stateText()->toPlainText().contains("feeder: 1 sheet"));

    // Another program counts again: the next read shows it.
    ASSERT_EQ(vdiDevUpdatePCCounter(device.deviceId(), 35, 1), 3);
    // Refreshing by hand spares the test from waiting for the timer. The table stays the same
    // object, so t remains valid, but its items are made anew and must be fetched again.
    ASSERT_TRUE(window.refresh());
    EXPECT_EQ(t->item(0, 2)->text(), "3");

    if (const char* dir = std::getenv("PELX_SHOT_DIR")) {
        window.resize(560, 420);
        window.show();
        const std::string suffix =
            std::getenv("PELX_SHOT_SUFFIX") ? std::getenv("PELX_SHOT_SUFFIX") : "";
        window.grab().save(
            QString::fromStdString(std::string(dir) + "/toolbox-counters" + suffix + ".png"));
        // A grab shows only the tab in front, so the page is switched between the two pictures.
        window.showPage(Page::State);
        window.grab().save(
            QString::fromStdString(std::string(dir) + "/toolbox-state" + suffix + ".png"));
    }
}

TEST_F(Toolbox, SaysSoWhenTheDeviceCannotBeRead) {
    // No device with this number is set up here. The window must still open and give the reason in
    // its status line instead of failing in the constructor.
    ToolboxWindow window(424242);
    EXPECT_FALSE(window.refresh());
    EXPECT_TRUE(window.statusLine()->text().startsWith("The device cannot be read"));
}

}  // namespace
