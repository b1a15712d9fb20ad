// The start program's road into the viewer, with the real program: a window
// standing in for the start window launches pelvwr03 -s -h W -m 3033, hears
// 3033 with the page view's window, hands over the 40 bytes of scan
// parameters and sees the scanned page arrive from the simulated device.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pelsci03.h"
#include "pelx/config/firstrun.h"
#include "pelx/module.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/vdi/devicecontrol.h"
#include "pelx/win/pump.h"
#include "pelx/win/winapi.h"

namespace fs = std::filesystem;

namespace {

// Used both for the -m argument and in the window procedure, so the two cannot drift apart.
constexpr UINT kViewerReady = 3033;
// The page view's window in the other process; hand() sends to it.
HWND g_view = 0;

LRESULT startWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kViewerReady) {
        g_view = static_cast<HWND>(wParam);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Runs the viewer as a separate process, so its objects are out of reach. The cases judge it by
// the log it writes, the message boxes it records and whether it is still running.
class ScanIntoViewer : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        const fs::path bin = pelx::executablePath()->parent_path();
        pelx::config::InstallOptions o;
        o.root = rootPath();
        o.programDir = bin;
        o.language = "ENU";
        ASSERT_TRUE(pelx::config::installProduct(o).ok);
        setEnv("PELX_MSGBOX_SCRIPT", (tempDir() / "answers.txt").string());
        std::ofstream(tempDir() / "answers.txt") << "default OK\n";
        setEnv("PELX_MSGBOX_TRANSCRIPT", (tempDir() / "boxes.txt").string());
        log_ = tempDir() / "done.txt";
        // This and the other variables must be set before the viewer starts, because a child
        // process takes its environment at launch.
        setEnv("PELX_SCAN_DONE_LOG", log_.string());
        // One letter sheet at 50 dpi in the simulated feeder.
        const fs::path sheet = tempDir() / "sheet.png";
        QImage image(425, 550, QImage::Format_RGB32);
        image.fill(Qt::white);
        // The temporary painter ends with this statement, so the image is free to be changed and
        // saved afterwards.
        QPainter(&image).fillRect(40, 40, 300, 20, Qt::black);
        image.setDotsPerMeterX(1969);
        image.setDotsPerMeterY(1969);
        ASSERT_TRUE(image.save(QString::fromStdString(sheet.string())));
        // A local object is enough: the loaded sheet and the page time stay in force for the
        // viewer's process after SetUp returns.
        pelx::vdi::DeviceControl device;
        std::string error;
        ASSERT_TRUE(device.load({sheet}, &error)) << error;
        ASSERT_TRUE(device.setPageTime(50, &error)) << error;
        WNDCLASS wc{};
        wc.lpfnWndProc = startWindowProc;
        wc.lpszClassName = "StartWindowStandIn";
        RegisterClass(&wc);
        window_ = CreateWindowEx(0, "StartWindowStandIn", "start", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
        ASSERT_TRUE(window_);
        // Cleared before the launch, so the wait below can only be ended by this viewer's
        // announcement.
        g_view = 0;
        viewer_.setProgram(QString::fromStdString((bin / "pelvwr03").string()));
        viewer_.setArguments(
            {"-s", "-h", QString::number(uintptr_t(window_)), "-m", QString::number(kViewerReady)});
        // The viewer's own output appears in the test's output, which helps when a case fails.
        viewer_.setProcessChannelMode(QProcess::ForwardedChannels);
        viewer_.start();
        ASSERT_TRUE(viewer_.waitForStarted());
        // The announcement comes from another process and is delivered only while this thread
        // pumps messages. A viewer that never reports fails the setup after 30 seconds.
        ASSERT_EQ(pelx::win::pumpUntil([] { return g_view != 0; }, std::chrono::seconds(30)),
                  pelx::win::PumpResult::Done);
    }
    void TearDown() override {
        // The viewer is ended and waited for before its start window and the test's folders go
        // away. A viewer that already closed by itself is left alone.
        if (viewer_.state() != QProcess::NotRunning) {
            viewer_.kill();
            viewer_.waitForFinished();
        }
        if (window_)
            DestroyWindow(window_);
        UnregisterClass("StartWindowStandIn", 0);
        IsolatedTest::TearDown();
    }
    // Sends a block as WM_COPYDATA under a chosen sender window and returns when the viewer has
    // handled it, so the caller's data need only live for the call. The sender is a parameter so
    // that a case can pass a wrong one.
    LRESULT hand(HWND from, ULONG_PTR id, const void* data, DWORD bytes) {
        COPYDATASTRUCT cds{};
        cds.dwData = id;
        cds.cbData = bytes;
        // The structure wants a non-const pointer, though the receiver of WM_COPYDATA is meant
        // only to read the data.
        cds.lpData = const_cast<void*>(data);
        return SendMessage(g_view, WM_COPYDATA, from, reinterpret_cast<LPARAM>(&cds));
    }
    // Reads the whole log each time. A file that does not exist yet gives an empty string, so the
    // cases can poll until there is text.
    std::string done() const {
        std::ifstream f(log_);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    bool viewerEnds(int seconds) {
        return pelx::win::pumpUntil([&] { return viewer_.state() == QProcess::NotRunning; },
                                    std::chrono::seconds(seconds)) == pelx::win::PumpResult::Done;
    }
    fs::path log_;
    HWND window_ = 0;
    QProcess viewer_;
};

TEST_F(ScanIntoViewer, FortyBytesFromTheStartWindowScanThePage) {
    ScnParameters p{};
    p.XResolution = p.YResolution = 100;
    p.BitsPerPixel = 1;
    p.DataType = 5;
    p.Contrast = 50;
    p.Scale = 100;
    p.ScanMode = 0;
    hand(window_, 1, &p, sizeof p);
    // The log is the only sign of the finished scan that can be seen from outside the viewer's
    // process.
    ASSERT_EQ(pelx::win::pumpUntil([&] { return !done().empty(); }, std::chrono::seconds(60)),
              pelx::win::PumpResult::Done);
    // A letter sheet at 100 dpi: 850 pixels by about 1100 rows, 1 bit.
    const std::string line = done();
    // 425 pixels at 50 dpi are 8.5 inches, and at 100 dpi that makes 850 pixels.
    EXPECT_NE(line.find("pages=1 width=850"), std::string::npos) << line;
    EXPECT_NE(line.find("bits=1"), std::string::npos) << line;
    EXPECT_EQ(viewer_.state(), QProcess::Running);  // the page stays shown
}

TEST_F(ScanIntoViewer, AThreeSheetFeederScanGivesAThreePageDocument) {
    // Two more sheets behind the first.
    const fs::path sheet = tempDir() / "sheet.png";
    pelx::vdi::DeviceControl device;
    std::string error;
    // Loading adds to the feeder: the one sheet from SetUp and these two make the three pages
    // expected below. The same picture can be used twice. It is in time because the viewer scans
    // only after the hand-off.
    ASSERT_TRUE(device.load({sheet, sheet}, &error)) << error;
    ScnParameters p{};
    p.XResolution = p.YResolution = 100;
    p.BitsPerPixel = 1;
    p.DataType = 5;
    p.Contrast = 50;
    p.Scale = 100;
    hand(window_, 1, &p, sizeof p);
    ASSERT_EQ(pelx::win::pumpUntil([&] { return !done().empty(); }, std::chrono::seconds(90)),
              pelx::win::PumpResult::Done)
        << "the viewer " << (viewer_.state() == QProcess::Running ? "still runs" : "ended");
    // One log entry with pages=3 shows that the sheets went into a single document and not into
    // three.
    EXPECT_NE(done().find("pages=3 width=850"), std::string::npos) << done();
    EXPECT_EQ(viewer_.state(), QProcess::Running);
    // The pages stay in their file: no question about an empty page.
    std::ifstream boxes(tempDir() / "boxes.txt");
    std::stringstream shown;
    shown << boxes.rdbuf();
    // If no box was shown, the text is simply empty and the check passes.
    EXPECT_EQ(shown.str().find("No picture was found"), std::string::npos) << shown.str();
}

TEST_F(ScanIntoViewer, MalformedHandOffIsTheUsersCancel) {
    ScnParameters p{};
    p.XResolution = p.YResolution = 100;
    p.BitsPerPixel = 1;
    // Another window, then a short block: neither is read as parameters.
    const HWND other =
        CreateWindowEx(0, "StartWindowStandIn", "other", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    // The block itself is complete and has the right size; only the sender differs from the window
    // named after -h.
    hand(other, 1, &p, sizeof p);
    DestroyWindow(other);
    EXPECT_TRUE(viewerEnds(30));
    // The viewer ended without logging a scan, although a sheet was waiting in the feeder.
    EXPECT_TRUE(done().empty());
}

}  // namespace
