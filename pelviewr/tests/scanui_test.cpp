// Scanning into the viewer inside the test process: the page grows row by
// row from the slowed simulated device, stop keeps what arrived, cancel
// closes the viewer.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "mainframe.h"
#include "pelx/config/firstrun.h"
#include "pelx/module.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/vdi/devicecontrol.h"
#include "pelx/win/pump.h"
#include "pelx/win/winapi.h"
#include "viewrapp.h"
#include "viewrdoc.h"
#include "viewrview.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The scan parameters as the start program sends them (40 bytes).
struct Parameters {
    // The handler is sent these ten LONG fields as raw memory, so their order and width are the
    // format itself.
    LONG XResolution, YResolution, BitsPerPixel, DataType, Compression, Contrast, Scale, OcrScan,
        CropMode, ScanMode;
};
// Ten 4-byte fields make 40 bytes. A wider LONG or a new field stops the build here instead of
// sending a block of another size.
static_assert(sizeof(Parameters) == 40);

// Window handle that the viewer announced, or 0 while none has come. It is global because a plain
// window procedure has no fixture to write to.
HWND g_announced = 0;
// Stands in for the start window: it keeps the handle from message 3033, the number startScan
// passes after -m, and leaves the rest to the default handling.
LRESULT launcherProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == 3033) {
        g_announced = static_cast<HWND>(wParam);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Does nothing unless PELX_SHOTS_DIR is set. The widget is drawn twice at the same logical size,
// the second time with twice the pixels each way, so the name halfway gives
// scanview-halfway-100.png and scanview-halfway-200.png.
void shoot(QWidget* w, const std::string& name) {
    const char* dir = std::getenv("PELX_SHOTS_DIR");
    if (!dir)
        return;
    for (int ratio : {1, 2}) {
        QImage image(w->size() * ratio, QImage::Format_ARGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        w->render(&image);
        image.save(QString::fromStdString(std::string(dir) + "/scanview-" + name +
                                          (ratio == 1 ? "-100" : "-200") + ".png"));
    }
}

// Runs the viewer inside the test process, so the cases can read its document and scan state
// directly. Nothing moves in it unless the test pumps messages, which is why the cases wait with
// pumpUntil and do not sleep.
class ScanUi : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        // One session for the whole run: the device library keeps
        // registrations per process that a fresh session per test would drop.
        const char* runSession = std::getenv("PELX_SESSION_DIR");
        // Copied before the base SetUp runs, because the pointer from getenv need not survive a
        // change to the environment.
        const std::string session = runSession ? runSession : "";
        IsolatedTest::SetUp();
        if (!session.empty())
            setEnv("PELX_SESSION_DIR", session);
        const fs::path bin = pelx::executablePath()->parent_path();
        pelx::config::InstallOptions o;
        o.root = rootPath();
        o.programDir = bin;
        o.language = "ENU";
        ASSERT_TRUE(pelx::config::installProduct(o).ok);
        // Answers every message box with OK, so that none waits for a user.
        std::ofstream(tempDir() / "answers.txt") << "default OK\n";
        setEnv("PELX_MSGBOX_SCRIPT", (tempDir() / "answers.txt").string());
        setEnv("PELX_MSGBOX_TRANSCRIPT", (tempDir() / "boxes.txt").string());
        // A letter sheet at 50 dpi: a bar at the top, a box below the middle.
        const fs::path sheet = tempDir() / "sheet.png";
        QImage image(425, 550, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.fillRect(40, 40, 300, 20, Qt::black);
        painter.fillRect(60, 330, 200, 120, Qt::black);
        // Ends the drawing before the image is changed and saved, so no painter is still active on
        // it.
        painter.end();
        // 1969 dots per metre times 0.0254 is about 50 dpi, so 425 by 550 pixels measure 8.5 by 11
        // inches.
        image.setDotsPerMeterX(1969);
        image.setDotsPerMeterY(1969);
        ASSERT_TRUE(image.save(QString::fromStdString(sheet.string())));
        std::string error;
        ASSERT_TRUE(device_.load({sheet}, &error)) << error;
        WNDCLASS wc{};
        wc.lpfnWndProc = launcherProc;
        wc.lpszClassName = "ScanUiLauncher";
        RegisterClass(&wc);
        launcher_ = CreateWindowEx(0, "ScanUiLauncher", "", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
        // Clears the handle left by an earlier case; otherwise the wait in startScan would end at
        // once with a window that is gone.
        g_announced = 0;
    }
    void TearDown() override {
        // The viewer goes first, while the launcher window and the test's folders still exist; the
        // base class clears up last.
        app_.reset();
        if (launcher_)
            DestroyWindow(launcher_);
        UnregisterClass("ScanUiLauncher", 0);
        IsolatedTest::TearDown();
    }
    // Starts the viewer as the start window does and hands it the parameters.
    CViewrView* startScan(int pageMs) {
        std::string error;
        // EXPECT rather than ASSERT, since the fatal form can only be used in a function that
        // returns void. Failures further down return nullptr, which each case checks.
        EXPECT_TRUE(device_.setPageTime(pageMs, &error)) << error;
        // The launcher's handle travels as decimal text after -h, as it would on a real command
        // line.
        app_ = std::make_unique<CViewrApp>(std::vector<std::string>{
            "pelvwr03", "-s", "-h", std::to_string(uintptr_t(launcher_)), "-m", "3033"});
        if (!app_->InitInstance())
            return nullptr;
        if (pelx::win::pumpUntil([] { return g_announced != 0; }, 10s) !=
            pelx::win::PumpResult::Done)
            return nullptr;
        // Fields not set below stay zero. At 100 dpi the letter sheet becomes 850 by 1100 pixels,
        // twice the sheet's own size each way.
        Parameters p{};
        p.XResolution = p.YResolution = 100;
        p.BitsPerPixel = 1;
        p.DataType = 5;
        p.Contrast = 50;
        p.Scale = 100;
        // Holds the id 1, the size 40 and the address of p. SendMessage returns only after the
        // block was handled, so a local variable lives long enough.
        COPYDATASTRUCT cds{1, sizeof p, &p};
        SendMessage(g_announced, WM_COPYDATA, launcher_, reinterpret_cast<LPARAM>(&cds));
        auto* view =
            dynamic_cast<CViewrView*>(app_->m_pMainFrame->GetActiveDocument()->GetViews().front());
        return view;
    }
    CViewrDoc* doc() { return dynamic_cast<CViewrDoc*>(app_->m_pMainFrame->GetActiveDocument()); }
    // Gives 0 while there is no document or no scan state, so a wait can poll it before the first
    // row arrives.
    int rows() {
        auto* d = doc();
        return d && d->m_pScanState ? d->m_pScanState->target.rows : 0;
    }
    // Also false when there is no main frame, so a wait for the end of the scan finishes if the
    // viewer has closed.
    bool scanning() { return app_->m_pMainFrame && app_->m_pMainFrame->m_bScanning; }
    pelx::vdi::DeviceControl device_;
    HWND launcher_ = 0;
    std::unique_ptr<CViewrApp> app_;
};

// With 3000 ms for the page, the test can catch the scan at about half of its 1100 rows and look
// at the image while it is still growing.
TEST_F(ScanUi, PageGrowsRowByRowAndIsShownWhole) {
    CViewrView* view = startScan(3000);
    ASSERT_TRUE(view);
    QWidget* main = app_->m_pMainFrame->GetWidget();
    ASSERT_EQ(pelx::win::pumpUntil([&] { return rows() >= 550; }, 30s),
              pelx::win::PumpResult::Done);
    const int halfway = rows();
    EXPECT_TRUE(scanning());
    // Fewer than 1100 rows here shows that the page arrives in parts and not in one piece at the
    // end.
    EXPECT_LT(halfway, 1100);
    // The first allocation: 12 d rows, d from the row width (864 pixels: 100).
    EXPECT_EQ(doc()->CurrentImage()->width, 864);
    EXPECT_EQ(doc()->CurrentImage()->height, 1200);
    shoot(main, "halfway");
    ASSERT_EQ(pelx::win::pumpUntil([&] { return !scanning(); }, 30s), pelx::win::PumpResult::Done);
    pelx::win::pumpPending();
    // The image was allocated with 1200 rows and is cut to the 1100 that arrived.
    EXPECT_EQ(doc()->CurrentImage()->height, 1100);
    EXPECT_EQ(doc()->m_nPageCount, 1);
    EXPECT_TRUE(main->isVisible());
    shoot(main, "done");
}

TEST_F(ScanUi, StopKeepsTheRowsReceived) {
    CViewrView* view = startScan(3000);
    ASSERT_TRUE(view);
    int atStop = 0;
    ASSERT_EQ(pelx::win::pumpUntil(
                  [&] {
                      if (rows() < 300)
                          return false;
                      atStop = rows();
                      // The command is given inside the poll, right after the row count is read.
                      // No message can be handled between the two, so atStop is exactly the count
                      // at the stop.
                      view->OnCmdMsg(21680, nullptr);
                      return true;
                  },
                  30s),
              pelx::win::PumpResult::Done);
    ASSERT_EQ(pelx::win::pumpUntil([&] { return !scanning(); }, 30s), pelx::win::PumpResult::Done);
    // The equal height shows two things: no row was added after the stop, and the unused rows of
    // the allocation were cut off.
    EXPECT_EQ(doc()->CurrentImage()->height, atStop);
    EXPECT_LT(atStop, 1100);
}

// Waits for 100 rows first, so that the cancel meets a scan that is really under way.
TEST_F(ScanUi, CancelClosesTheViewer) {
    CViewrView* view = startScan(3000);
    ASSERT_TRUE(view);
    QWidget* main = app_->m_pMainFrame->GetWidget();
    ASSERT_EQ(pelx::win::pumpUntil([&] { return rows() >= 100; }, 30s),
              pelx::win::PumpResult::Done);
    view->OnCmdMsg(21681, nullptr);
    // The result of the wait is not looked at; the visibility check below fails in the same way
    // after a timeout.
    pelx::win::pumpUntil([&] { return !main->isVisible(); }, 30s);
    EXPECT_FALSE(main->isVisible());
}

TEST_F(ScanUi, AForeignResultAddressIsNeverRead) {
    // A done notice from another program with a made-up address: the page
    // is not built from it, and the viewer closes instead of crashing.
    CViewrView* view = startScan(3000);
    ASSERT_TRUE(view);
    QWidget* main = app_->m_pMainFrame->GetWidget();
    ASSERT_EQ(pelx::win::pumpUntil([&] { return rows() >= 100; }, 30s),
              pelx::win::PumpResult::Done);
    // The viewer shares this process, so reading from 0x1234 would bring down the whole test run
    // and not just fail this case.
    view->PostMessage(1027, 8, 0x1234);
    pelx::win::pumpUntil([&] { return !main->isVisible(); }, 30s);
    EXPECT_FALSE(main->isVisible());
}

}  // namespace
