// pelscan --dialog in this process: the scan dialog worked on the offscreen
// platform decides the scan.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <fstream>
#include <sstream>

#include "pelvdi03.h"
#include "pelx/config/firstrun.h"
#include "pelx/module.h"
#include "pelx/scanlibrary.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/vdi/devicecontrol.h"
#include "scanjob.h"

namespace fs = std::filesystem;

namespace pelx::pelscan {
namespace {

// Presses `button` in the scan dialog once it is shown.
void whenDialogShown(const char* tile, const char* button) {
    // runScan does not return until the scan is over, so the click has to be arranged before it
    // and come from a timer that its event loop serves. The timer looks every 5 ms until the
    // dialog is visible. The names are kept as bare pointers and must outlive it, as string
    // literals do.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, tile, button] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != "ScanDialog" || !w->isVisible())
                continue;
            // Stopped before the clicks, because a click can run events, and another tick would
            // press the buttons a second time.
            timer->stop();
            timer->deleteLater();
            // The tile goes first, so that its choice is in place when the button ends the dialog.
            // A null tile is skipped, which is how the cancel test presses one button only.
            for (const char* name : {tile, button})
                if (auto* b = name ? w->findChild<QAbstractButton*>(name) : nullptr)
                    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
            return;
        }
    });
    timer->start();
}

class PelscanDialogTest : public pelx::testing::IsolatedTest {
protected:
    // Every test starts with the product installed in its own root and one sample sheet in the
    // feeder. A failed assertion here keeps the test body from running, but TearDown still
    // follows.
    void SetUp() override {
        IsolatedTest::SetUp();
        std::ofstream(tempDir() / "boxes.script") << "default OK\n";
        setEnv("PELX_MSGBOX_SCRIPT", (tempDir() / "boxes.script").string());
        pelx::config::InstallOptions options;
        options.root = rootPath();
        options.programDir = pelx::executablePath()->parent_path();
        options.language = "ENU";
        const auto report = pelx::config::installProduct(options);
        ASSERT_TRUE(report.ok) << report.error;
        std::string error;
        pelx::vdi::DeviceControl device;
        ASSERT_TRUE(device.setPageTime(50, &error)) << error;
        ASSERT_TRUE(device.loadSample("letter", &error)) << error;
    }
    void TearDown() override {
        pelx::scan::detachLibrary();
        // No event loop runs any more at this point, so objects left to deleteLater, such as the
        // click timer, are destroyed here by hand, before the base class takes down the
        // environment.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        IsolatedTest::TearDown();
    }

    // The parameters ask for colour on purpose: a page of any other depth can then only come from
    // the dialog.
    int run(std::ostringstream& out, std::ostringstream& err) {
        Options options;
        options.parameters = defaultParameters();  // colour, 300 dpi
        options.dialog = true;
        options.progress = false;
        options.outputDir = (tempDir() / "out").string();
        return runScan(options, out, err);
    }
};

TEST_F(PelscanDialogTest, ScansWithThePresetChosen) {
    whenDialogShown("preset1", "scan");  // black and white document
    std::ostringstream out, err;
    ASSERT_EQ(run(out, err), kExitOk) << err.str();
    std::string page;
    // Only the first line is read, which is the path of the first page kept.
    std::getline(std::istringstream(out.str()), page);
    const QImage image(QString::fromStdString(page));
    ASSERT_FALSE(image.isNull()) << page;
    EXPECT_EQ(image.depth(), 1) << "the dialog's choice, not the command line's colour";
}

TEST_F(PelscanDialogTest, CancelScansNothing) {
    whenDialogShown(nullptr, "cancel");
    std::ostringstream out, err;
    EXPECT_EQ(run(out, err), kExitCancelled) << err.str();
    EXPECT_TRUE(out.str().empty());
    // The sheet loaded in SetUp is still in the feeder, so the cancel came before any paper was
    // drawn.
    EXPECT_EQ(pelx::vdi::DeviceControl().feederCount(), 1);
}

// A box on the screen that nobody answers does not hold the scan past its
// time: the time allowed closes it with its safe answer.
TEST_F(PelscanDialogTest, ABoxNobodyAnswersEndsWithTheTimeAllowed) {
    // Both variables override what SetUp arranged, so that the box really appears instead of being
    // answered by the script.
    setEnv("PELX_MSGBOX_SCRIPT", "");
    setEnv("PELX_MSGBOX_SHOW_OFFSCREEN", "1");
    std::string error;
    ASSERT_TRUE(pelx::vdi::DeviceControl().faultUploadError(VDI_E_NO_PAPER, &error)) << error;
    bool boxShown = false;
    // runScan blocks this function, so the box can only be seen from inside its event loop. The
    // timer samples every 20 ms, and boxShown stays true once set, because the box is gone again
    // by the time runScan returns.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout,
                     [&] { boxShown = boxShown || QApplication::activeModalWidget() != nullptr; });
    watch.start(20);
    Options options;
    options.parameters = defaultParameters();
    options.progress = false;
    options.timeoutSeconds = 1;
    options.outputDir = (tempDir() / "out").string();
    std::ostringstream out, err;
    // The device reports no paper, yet the expected code is the time-out: the box was still
    // waiting for an answer when the one second ran out.
    EXPECT_EQ(runScan(options, out, err), kExitTimeout) << err.str();
    EXPECT_TRUE(boxShown) << "the feeder box was on the screen";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_NE(err.str().find("time allowed"), std::string::npos) << err.str();
    EXPECT_TRUE(out.str().empty());
}

}  // namespace
}  // namespace pelx::pelscan
