// The viewer's send-mail in e-mail-scan mode: started as the start window
// starts it for scan to e-mail, a page scanned from the simulated device, the
// e-mail bar's name, format and folder, and the desktop's mail program (a
// recording stand-in first on PATH) handed a JPEG of the page.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QPainter>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "mainframe.h"
#include "pelvdi03.h"
#include "pelx/config/firstrun.h"
#include "pelx/module.h"
#include "pelx/profile.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/vdi/devicecontrol.h"
#include "pelx/win/pump.h"
#include "pelx/win/winapi.h"
#include "viewrapp.h"
#include "viewrdoc.h"
#include "viewrids.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Payload of the WM_COPYDATA request that scanForMail sends. It travels as raw bytes with a size,
// so the order and width of the fields are part of the agreement with the viewer.
struct Parameters {
    LONG XResolution, YResolution, BitsPerPixel, DataType, Compression, Contrast, Scale, OcrScan,
        CropMode, ScanMode;
};
// Ten LONGs of four bytes each; with an eight-byte LONG the size would be 80 and the build would
// stop here.
static_assert(sizeof(Parameters) == 40);

// Handle that arrives in wParam of message 3033, zero until then. It outlives the fixture, so
// SetUp clears it before each test.
HWND g_announced = 0;
LRESULT starterProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The same number is given to the viewer after -m in scanForMail; if the two differ, the wait
    // there runs out its ten seconds.
    if (message == 3033) {
        g_announced = static_cast<HWND>(wParam);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Saves pictures of a widget only when PELX_SHOTS_DIR is set, so an ordinary run writes none.
void grab(QWidget* w, const std::string& name) {
    const char* dir = std::getenv("PELX_SHOTS_DIR");
    if (!dir)
        return;
    for (int ratio : {1, 2}) {
        QImage image(w->size() * ratio, QImage::Format_ARGB32);
        // With the ratio set, painting stays in the widget's own coordinates and still fills the
        // enlarged image: a 400 by 300 widget gives 800 by 600 pixels at ratio 2.
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        w->render(&image);
        image.save(QString::fromStdString(std::string(dir) + "/mailprop-" + name +
                                          (ratio == 1 ? "-100" : "-200") + ".png"));
    }
}

class ViewerMail : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        // One session for the run: the device library keeps its registrations
        // per process.
        const char* runSession = std::getenv("PELX_SESSION_DIR");
        // Copied into a string before the base class runs, because a pointer from getenv may not
        // survive a later change of the environment.
        const std::string session = runSession ? runSession : "";
        IsolatedTest::SetUp();
        if (!session.empty())
            setEnv("PELX_SESSION_DIR", session);
        // The desktop's mail program: a recorder first (and alone) on PATH.
        const fs::path bin = tempDir() / "bin";
        fs::create_directories(bin);
        // The link bears the command name that the first test expects as the first recorded line.
        fs::create_symlink(PELX_ARGV_RECORDER, bin / "xdg-email");
        setEnv("PATH", bin.string());
        setEnv("PELX_ARGV_RECORD", (tempDir() / "argv.txt").string());
        pelx::config::InstallOptions o;
        o.root = rootPath();
        o.programDir = pelx::executablePath()->parent_path();
        o.language = "ENU";
        ASSERT_TRUE(pelx::config::installProduct(o).ok);
        // Switches the mail route on; the last test writes 0 here to see the viewer without one.
        ASSERT_TRUE(WriteProfileString("MAIL", "MAPI", "1"));
        // The temporary stream is closed at the end of the statement, so the answers are on disk
        // before a message box can ask for them.
        std::ofstream(tempDir() / "answers.txt") << "default OK\n";
        setEnv("PELX_MSGBOX_SCRIPT", (tempDir() / "answers.txt").string());
        setEnv("PELX_MSGBOX_TRANSCRIPT", (tempDir() / "boxes.txt").string());

        const fs::path sheet = tempDir() / "sheet.png";
        // At 1969 dots per metre, about 50 per inch, 425 by 550 pixels make a sheet of 8.5 by 11
        // inches.
        QImage image(425, 550, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.fillRect(40, 40, 300, 20, Qt::darkBlue);
        painter.end();
        image.setDotsPerMeterX(1969);
        image.setDotsPerMeterY(1969);
        ASSERT_TRUE(image.save(QString::fromStdString(sheet.string())));
        std::string error;
        ASSERT_TRUE(device_.load({sheet}, &error)) << error;
        ASSERT_TRUE(device_.setPageTime(200, &error)) << error;
        WNDCLASS wc{};
        wc.lpfnWndProc = starterProc;
        wc.lpszClassName = "MailTestStarter";
        RegisterClass(&wc);
        // The window exists to have a handle: the viewer is given it with -h and announces itself
        // to it.
        starter_ = CreateWindowEx(0, "MailTestStarter", "", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
        g_announced = 0;
    }
    void TearDown() override {
        // The viewer goes before the window whose handle it was given, and the window before its
        // class, which cannot be unregistered while a window of it exists.
        app_.reset();
        // A failed assertion in SetUp still leads here, possibly before the window was made.
        if (starter_)
            DestroyWindow(starter_);
        UnregisterClass("MailTestStarter", 0);
        IsolatedTest::TearDown();
    }

    // The viewer in e-mail-scan mode with a colour page scanned into it.
    CViewrDoc* scanForMail() {
        app_ = std::make_unique<CViewrApp>(std::vector<std::string>{
            "pelvwr03", "-e", "-h", std::to_string(uintptr_t(starter_)), "-m", "3033"});
        if (!app_->InitInstance())
            return nullptr;
        // The announcement comes as a message, so messages must be pumped for starterProc to see
        // it.
        if (pelx::win::pumpUntil([] { return g_announced != 0; }, 10s) !=
            pelx::win::PumpResult::Done)
            return nullptr;
        // The fields not named below, such as Compression and CropMode, stay zero.
        Parameters p{};
        p.XResolution = p.YResolution = 100;
        p.BitsPerPixel = 24;
        p.DataType = 2;
        p.Contrast = 50;
        p.Scale = 100;
        COPYDATASTRUCT cds{1, sizeof p, &p};
        // SendMessage returns after the receiver has handled the message, so the pointer to the
        // local p holds for as long as it is used.
        SendMessage(g_announced, WM_COPYDATA, starter_, reinterpret_cast<LPARAM>(&cds));
        app_->m_pMainFrame->GetWidget()->show();
        pelx::win::pumpUntil([&] { return !app_->m_pMainFrame->m_bScanning; }, 30s);
        pelx::win::pumpPending();
        return dynamic_cast<CViewrDoc*>(app_->m_pMainFrame->GetActiveDocument());
    }
    QWidget* bar(int id) { return app_->m_pMainFrame->m_wndEmailBar.GetDlgItem(id); }
    // Reads back one line per entry. A missing record file gives an empty list, which is how the
    // other tests show that no mail program was started.
    std::vector<std::string> handedOver() {
        std::ifstream in(tempDir() / "argv.txt");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }
    std::string boxes() {
        std::ifstream in(tempDir() / "boxes.txt");
        return {std::istreambuf_iterator<char>(in), {}};
    }
    bool mainWindowCloses() {
        // The widget is fetched before pumping, and the condition looks at m_pMainFrame first, so
        // the pointer is not used once the frame is gone. A test that expects no closing waits up
        // to the full three seconds.
        QWidget* main = app_->m_pMainFrame->GetWidget();
        return pelx::win::pumpUntil([&] { return !app_->m_pMainFrame || !main->isVisible(); },
                                    3s) == pelx::win::PumpResult::Done;
    }

    pelx::vdi::DeviceControl device_;
    HWND starter_ = 0;
    std::unique_ptr<CViewrApp> app_;
};

TEST_F(ViewerMail, TheScannedPageReachesTheMailProgramAsAJpeg) {
    CViewrDoc* doc = scanForMail();
    ASSERT_TRUE(doc);
    ASSERT_NE(doc->CurrentImage(), nullptr);
    const fs::path sent = tempDir() / "Sent";
    fs::create_directories(sent);
    auto* keep = qobject_cast<QCheckBox*>(bar(pelx::viewer::IDC_EMAIL_KEEP));
    ASSERT_TRUE(keep);
    keep->setChecked(true);
    // setChecked emits toggled but not clicked; the direct call makes the handler run however the
    // box is wired.
    app_->m_pMainFrame->OnEmailKeep();
    qobject_cast<QLineEdit*>(bar(pelx::viewer::IDC_EMAIL_FOLDER))
        ->setText(QString::fromStdString(sent.string()));
    qobject_cast<QLineEdit*>(bar(pelx::viewer::IDC_EMAIL_NAME))->setText("Garden party");
    QWidget* main = app_->m_pMainFrame->GetWidget();
    EXPECT_TRUE(app_->m_pMainFrame->m_wndEmailBar.GetWidget()->isVisible());
    EXPECT_GT(doc->m_nEstimatedSize, 0u) << "the JPEG estimate after the scan";
    grab(main, "emailscan");

    app_->m_pMainFrame->OnCommand(pelx::viewer::ID_FILE_SEND_MAIL);
    const fs::path file = sent / "Garden party.jpg";
    // Exactly three entries also shows that the path, with the blank in "Garden party", was passed
    // as one argument.
    EXPECT_EQ(handedOver(), (std::vector<std::string>{"xdg-email", "--attach", file.string()}));
    QImageReader reader(QString::fromStdString(file.string()));
    EXPECT_EQ(reader.format(), "jpeg") << "the attached file is a JPEG picture";
    EXPECT_FALSE(reader.size().isEmpty());
    // After a save that failed, the next test expects 0 for 39 from the same call, so the 1
    // belongs to a mail that was handed over.
    EXPECT_EQ(vdiDevUpdatePCCounter(0, 35, 0), 1);
    EXPECT_EQ(vdiDevUpdatePCCounter(0, 39, 0), 1);
    EXPECT_EQ(vdiDevUpdatePCCounter(0, 38, 0), 1) << "a colour page";
    EXPECT_TRUE(mainWindowCloses());
}

TEST_F(ViewerMail, ASaveThatFailsKeepsTheScanInTheViewer) {
    CViewrDoc* doc = scanForMail();
    ASSERT_TRUE(doc);
    // The folder box names a place that cannot be made (below a file).
    std::ofstream(tempDir() / "plain-file") << "x";
    auto* keep = qobject_cast<QCheckBox*>(bar(pelx::viewer::IDC_EMAIL_KEEP));
    keep->setChecked(true);
    app_->m_pMainFrame->OnEmailKeep();
    // The parent is a regular file, so making the folder fails whatever rights the user has.
    qobject_cast<QLineEdit*>(bar(pelx::viewer::IDC_EMAIL_FOLDER))
        ->setText(QString::fromStdString((tempDir() / "plain-file" / "Sent").string()));
    app_->m_pMainFrame->OnCommand(pelx::viewer::ID_FILE_SEND_MAIL);
    EXPECT_TRUE(handedOver().empty());
    EXPECT_EQ(vdiDevUpdatePCCounter(0, 39, 0), 0);
    EXPECT_FALSE(mainWindowCloses());
    EXPECT_NE(app_->m_pMainFrame, nullptr);
}

TEST_F(ViewerMail, WithoutAMailProgramTheUserIsToldHowToSetOne) {
    CViewrDoc* doc = scanForMail();
    ASSERT_TRUE(doc);
    // Written after the scan, so the send command must go by the value that stands when it runs.
    ASSERT_TRUE(WriteProfileString("MAIL", "MAPI", "0"));
    app_->m_pMainFrame->OnCommand(pelx::viewer::ID_FILE_SEND_MAIL);
    EXPECT_TRUE(handedOver().empty());
    EXPECT_NE(boxes().find("xdg-settings"), std::string::npos) << boxes();
    EXPECT_FALSE(mainWindowCloses());
}

}  // namespace
