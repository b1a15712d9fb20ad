// The about box and the status window, built offscreen and looked at.

#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "device.h"
#include "devicewindows.h"
#include "vdifixture.h"

using namespace pelx::vdi;
using namespace pelx::vdi::testing;

namespace {

// Adds two helpers to the fixture: shoot() proves that a window can be drawn and saved,
// showsText() that a label carries some words. Neither needs the window to be on a screen.
class Windows : public VdiTest {
protected:
    // Pictures go to $PELX_TEST_SHOTS when set (for people), else the temp folder.
    void shoot(QWidget& w, const std::string& name) {
        const char* dir = std::getenv("PELX_TEST_SHOTS");
        const std::filesystem::path file =
            (dir ? std::filesystem::path(dir) : tempDir()) / (name + ".png");
        // The widget was never shown, so it has to take its proper size before it is grabbed.
        w.adjustSize();
        const QPixmap shot = w.grab();
        EXPECT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(QString::fromStdString(file.string())));
    }
    // Searches labels at every depth below the widget and accepts a part of the text, so the
    // wording around it may change.
    static bool showsText(QWidget& w, const QString& text) {
        for (auto* label : w.findChildren<QLabel*>())
            if (label->text().contains(text))
                return true;
        return false;
    }
};

TEST_F(Windows, TheAboutBoxNamesTheDevice) {
    LONG status = 0;
    auto device = Device::open(0, &status);
    // Fatal, because the device is dereferenced right below.
    ASSERT_TRUE(device);
    const std::string text = aboutText(*device);
    EXPECT_NE(text.find("simulated device"), std::string::npos) << text;
    EXPECT_NE(text.find("up to 1200 dpi"), std::string::npos) << text;
    auto box = makeAboutBox(*device);
    shoot(*box, "aboutbox");
    // While boxes are answered from a script the call returns at once.
    const HVDICLIENT c = client();
    EXPECT_EQ(vdiUIMAboutBox(0, c), VDI_OK);
    EXPECT_EQ(vdiStatDisplayStatus(c), VDI_OK);
    EXPECT_EQ(vdiUIMAboutBox(0, 12345), VDI_E_INVALID_CLIENT);
}

TEST_F(Windows, TheStatusWindowFollowsTheFeeder) {
    LONG status = 0;
    auto device = Device::open(0, &status);
    ASSERT_TRUE(device);
    auto window = makeStatusWindow(device);
    // The starting state, checked before a sheet is loaded; without it the later text would not
    // prove a change.
    EXPECT_TRUE(showsText(*window, "empty"));
    loadFeeder({makeSheet("letter.png", 100, 100, 50)});
    // The window catches up only while messages are pumped. The result is not looked at: after a
    // timeout the expectation below shows whether the sheet arrived.
    pumpUntil([&] { return showsText(*window, "1 sheet(s)"); }, std::chrono::seconds(5));
    EXPECT_TRUE(showsText(*window, "next: letter.png"));
    shoot(*window, "statuswindow");
}

// One row of the table below; name becomes part of the test's name.
struct PrinterCase {
    const char* name;
    std::string wanted;
    std::vector<std::string> available;
    std::string fallback;
    std::string chosen;
};

// Built on the plain GoogleTest base: copyPrinter is given all its input as arguments, so no
// session is set up.
class CopyPrinter : public ::testing::TestWithParam<PrinterCase> {};

TEST_P(CopyPrinter, TheDevicesPrinterElseTheDesktopsDefault) {
    const PrinterCase& c = GetParam();
    EXPECT_EQ(copyPrinter(c.wanted, c.available, c.fallback), c.chosen);
}

// The wanted printer wins only when it is in the list letter for letter; otherwise the fallback is
// taken, even an empty one. In CaseMatters "office" does not match "Office", so the empty fallback
// is the answer. The names must be unique and free of spaces, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Choices, CopyPrinter,
    ::testing::Values(PrinterCase{"DevicesOwn", "Office", {"Hall", "Office"}, "Hall", "Office"},
                      PrinterCase{"NotSetUp", "Office", {"Hall"}, "Hall", "Hall"},
                      PrinterCase{"NoneNamed", "", {"Hall"}, "Hall", "Hall"},
                      PrinterCase{"Neither", "Office", {}, "", ""},
                      PrinterCase{"CaseMatters", "office", {"Office"}, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
