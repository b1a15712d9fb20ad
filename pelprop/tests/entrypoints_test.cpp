// The exports that act themselves, loaded by name from the installed library:
// the menus with a requester window, the fax scan's finish, the scan-open and
// print dialogs driven through the framework's modal hook.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QImage>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pelvdi03.h"
#include "pelx/afx/app.h"
#include "pelx/afx/prompts.h"
#include "pelx/config/firstrun.h"
#include "pelx/config/regconfig.h"
#include "pelx/module.h"
#include "pelx/profile.h"
#include "pelx/prop/popupmenu.h"
#include "pelx/resmodule.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/vdi/devicecontrol.h"
#include "pelx/win/pump.h"
#include "pelx/win/winapi.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One message as the window procedure saw it. The window is kept too, because two windows share
// the procedure in the start window test.
struct Posted {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Global because a window procedure is a plain function and cannot capture the fixture. SetUp and
// replies() empty it.
std::vector<Posted> g_posted;

// Notes only messages from WM_USER up. The system's own messages, such as those of window
// creation, would upset the tests that count replies exactly.
LRESULT recordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_USER)
        g_posted.push_back({hwnd, message, wParam, lParam});
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Saves pictures of a widget for people to look at. It returns at once unless PELX_SHOTS_DIR is
// set, so an ordinary run writes nothing.
void shoot(QWidget& w, const std::string& name) {
    const char* dir = std::getenv("PELX_SHOTS_DIR");
    if (!dir)
        return;
    w.ensurePolished();
    if (w.layout())
        w.layout()->activate();
    // Takes the larger value in each direction: a hint of 300 by 500 becomes 560 by 500. The
    // layout is activated again afterwards, so that the children fit the new size before the
    // rendering.
    w.resize(w.sizeHint().expandedTo(w.minimumSizeHint()).expandedTo(QSize(560, 420)));
    if (w.layout())
        w.layout()->activate();
    // The second picture has twice the pixels at the same logical size: 560 by 420 is drawn into
    // 1120 by 840 pixels. This shows the widget as a high-density screen would.
    for (int ratio : {1, 2}) {
        QImage image(w.size() * ratio, QImage::Format_ARGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        w.render(&image);
        image.save(QString::fromStdString(std::string(dir) + "/mailprop-" + name +
                                          (ratio == 1 ? "-100" : "-200") + ".png"));
    }
}

using WindowExport = LRESULT (*)(HWND, UINT);
using DialogExport = LRESULT (*)(HWND, DWORD);
using FinishExport = LRESULT (*)(const char*, LONG, DWORD, const char*, DWORD);

// Installs the product into a temporary root, replaces the programs that the exports start with an
// argument recorder, and loads the library as a host would. Menu choices and message box answers
// come from script files. Tests then look at three traces: the messages posted to the requester,
// the recorded arguments and the transcript of the boxes.
class EntryPoints : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        pelx::win::resetSession();
        g_posted.clear();
        bin_ = pelx::executablePath()->parent_path();
        pelx::config::InstallOptions o;
        o.root = rootPath();
        o.programDir = bin_;
        o.language = "ENU";
        // The install has to come before the setWinexec calls below, which look up the product
        // ini's path in the registry and write into that file.
        ASSERT_TRUE(pelx::config::installProduct(o).ok);
        std::ofstream(tempDir() / "answers.txt") << "default OK\n";
        setEnv("PELX_MSGBOX_SCRIPT", (tempDir() / "answers.txt").string());
        setEnv("PELX_MSGBOX_TRANSCRIPT", (tempDir() / "boxes.txt").string());
        menuScript_ = tempDir() / "menu.txt";
        setEnv("PELX_POPUP_MENU_SCRIPT", menuScript_.string());
        setEnv("PELX_ARGV_RECORD", (tempDir() / "argv.txt").string());
        // Programs the exports start: recorders.
        setWinexec("PELXFLOG", PELX_ARGV_RECORDER);
        setWinexec("PELVIEWR", PELX_ARGV_RECORDER);
        const fs::path tools = tempDir() / "tools";
        fs::create_directories(tools);
        // The tools directory stands first in PATH, so a search for xdg-open finds this link to
        // the recorder before a real one, and no browser opens during the test.
        fs::create_symlink(PELX_ARGV_RECORDER, tools / "xdg-open");
        setEnv("PATH", tools.string() + ":/usr/bin:/bin");
        std::string error;
        module_ = pelx::Module::load(PELPRP03_PATH, &error);
        ASSERT_TRUE(module_) << error;

        WNDCLASS wc{};
        wc.lpfnWndProc = recordingProc;
        wc.lpszClassName = "Requester";
        RegisterClass(&wc);
        requester_ = CreateWindow("Requester", "", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
        client_ = vdiRegisterClient("PROPTEST", 0);
        ASSERT_NE(client_, 0u);
    }
    // The hook goes first because the tests' lambdas refer to locals that are already gone. The
    // client is checked because TearDown also runs after a SetUp that stopped early.
    void TearDown() override {
        pelx::afx::SetModalHook({});
        if (client_)
            vdiUnregisterClient(client_);
        module_.reset();
        pelx::win::resetSession();
        IsolatedTest::TearDown();
    }
    // A failed ASSERT leaves only this helper, not the SetUp or test that called it; the failure
    // is still recorded.
    void setWinexec(const char* key, const std::string& program) {
        char ini[260] = {};
        ASSERT_GT(GetRegString(17, 0, "ProdIniFile", ini, sizeof ini), 0);
        ASSERT_TRUE(WritePrivateProfileString("Winexec", key, program.c_str(), ini));
    }
    // Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function
    // that returns one.
    template <class F>
    F fn(const char* name) {
        auto f = module_->function<F>(name);
        EXPECT_TRUE(f) << name;
        return f;
    }
    // The stream is a temporary, so the file is closed and complete when the statement ends. Each
    // call replaces the choice before it.
    void choose(UINT command) { std::ofstream(menuScript_) << command << "\n"; }
    // Returns the recorded launch, one line for the program and one for each argument, and removes
    // the file, so that the next wait cannot take an old launch for a new one. Pass false where no
    // launch is expected, to avoid waiting the full five seconds.
    std::vector<std::string> launched(bool wait = true) {
        if (wait)
            pelx::win::pumpUntil([&] { return fs::exists(tempDir() / "argv.txt"); }, 5s);
        std::ifstream in(tempDir() / "argv.txt");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        fs::remove(tempDir() / "argv.txt");
        return lines;
    }
    std::string read(const fs::path& p) {
        std::ifstream in(p);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Returns soon after the first reply arrives. A case that expects none waits the full 300 ms,
    // which is its proof that nothing came. The list is emptied for the next case.
    std::vector<Posted> replies() {
        pelx::win::pumpUntil([] { return !g_posted.empty(); }, 300ms);
        auto out = g_posted;
        g_posted.clear();
        return out;
    }

    fs::path bin_, menuScript_;
    // Optional because the library is loaded in SetUp, once the environment is ready, and released
    // in TearDown before the session is reset.
    std::optional<pelx::Module> module_;
    HWND requester_ = 0;
    HVDICLIENT client_ = 0;
};

TEST_F(EntryPoints, MenuLaunchesReplyByMenu) {
    struct Case {
        const char* exportName;
        UINT command;
        LRESULT result;
        std::vector<LPARAM> longParams;  // one per reply (word 1)
        const char* launchedProgramArg;  // the first argument of the launch, "" none
    };
    // The first two rows choose the same command through different exports: both launch a program,
    // but the reply's second parameter is 1 for one and 0 for the other. In the dismissed row the
    // result is 0 and no reply may come.
    const Case cases[] = {
        {"PROP_DisplaySettings", 34575, 1, {1}, nullptr},
        {"PROP_DisplayMoreFax", 34575, 1, {0}, nullptr},
        {"PROP_DisplaySettings", 34576, 1, {1}, "-C"},
        {"PROP_DisplaySettings", 0, 0, {}, nullptr},  // dismissed
        {"PROP_DisplayHelp", 34584, 0, {}, "https://www.example.com/pellora"},
    };
    for (const Case& c : cases) {
        choose(c.command);
        EXPECT_EQ(fn<WindowExport>(c.exportName)(requester_, 4242), c.result)
            << c.exportName << " " << c.command;
        const auto r = replies();
        ASSERT_EQ(r.size(), c.longParams.size()) << c.exportName << " " << c.command;
        for (size_t i = 0; i < r.size(); ++i) {
            EXPECT_EQ(r[i].message, 4242u);
            EXPECT_EQ(r[i].wParam, 1u);
            EXPECT_EQ(r[i].lParam, c.longParams[i]) << c.exportName << " " << c.command;
        }
        // Only these commands start a program. For the dismissed menu the record is read without
        // waiting.
        const bool launches = c.command == 34575 || c.command == 34576 || c.command == 34584;
        const auto argv = launched(launches);
        if (launches) {
            ASSERT_FALSE(argv.empty()) << c.command;
            // With a null pointer the row only asks that something was launched. Otherwise the
            // last recorded argument is compared.
            if (c.launchedProgramArg) {
                EXPECT_EQ(argv.back(), c.launchedProgramArg);
            }
        }
    }
    // The help menu's texts carry the product's name.
    const std::string transcript = read(tempDir() / "menu.txt.transcript");
    EXPECT_NE(transcript.find("34584 Pellora Series 910 on the &Web"), std::string::npos)
        << transcript;
}

// The start window uses the same recording procedure as the requester, so the window noted in the
// message shows which of the two received it. The requester's handle and its reply number travel
// as the two parameters, which gives the start window what it needs to answer later.
TEST_F(EntryPoints, AboutGoesToTheStartWindowWhichReplies) {
    WNDCLASS wc{};
    wc.lpfnWndProc = recordingProc;
    wc.lpszClassName = "PELStartClass";
    RegisterClass(&wc);
    const HWND start =
        CreateWindow("PELStartClass", "PELStartWindow", 0, 0, 0, 1, 1, 0, 0, 0, nullptr);
    choose(34582);
    EXPECT_EQ(fn<WindowExport>("PROP_DisplayHelp")(requester_, 4242), 1);
    const auto r = replies();
    ASSERT_EQ(r.size(), 1u) << "nothing to the requester at once";
    EXPECT_EQ(r[0].hwnd, start);
    EXPECT_EQ(r[0].message, 3030u);
    EXPECT_EQ(r[0].wParam, requester_);
    EXPECT_EQ(r[0].lParam, 4242);
}

TEST_F(EntryPoints, TheFinishedFaxOpensInTheViewerWithSeparateArguments) {
    // Quotes, a semicolon, a command substitution and an ampersand would be split or run by a
    // shell. The title must reach the viewer as one unchanged argument.
    const char* title = "Fax \"Q3\"; $(touch x) & more";
    EXPECT_EQ(fn<FinishExport>("PROP_FinishFaxScan")(title, 0, 2, "/tmp/SFF a1.dcx", 0), 1);
    pelx::win::pumpUntil([&] { return fs::exists(tempDir() / "argv.txt"); }, 5s);
    EXPECT_EQ(launched(),
              (std::vector<std::string>{PELX_ARGV_RECORDER, "-r", "/tmp/SFF a1.dcx", "-t", title}));
    // A title of 700 characters is refused with 0.
    const std::string longTitle(700, 'x');
    EXPECT_EQ(fn<FinishExport>("PROP_FinishFaxScan")(longTitle.c_str(), 0, 2, "/tmp/f", 0), 0);
    // The device library finds the export by its decorated name's plain part.
    EXPECT_TRUE(module_->function<FinishExport>("PROP_FinishFaxScan"));
}

// Runs the dialog twice with an accepted file, first through the settings export and then
// directly, and notes the folder each one starts in. The first must be the configured image
// folder, the second the folder of the file chosen before.
TEST_F(EntryPoints, ScanOpenRemembersTheFolderAndOpensTheViewer) {
    const fs::path scans = tempDir() / "My Scans";
    fs::create_directories(scans);
    const fs::path page = scans / "page 1.tif";
    std::ofstream(page) << "x";
    char imageDir[260] = {};
    // Read before a dialog has run, as the folder the first one is expected to start in.
    GetRegString(17, 0, "ImageDir", imageDir, sizeof imageDir);
    std::vector<std::string> startedIn, helpPage;
    pelx::afx::SetModalHook([&](QDialog& d) {
        auto& f = dynamic_cast<QFileDialog&>(d);
        startedIn.push_back(f.directory().absolutePath().toStdString());
        // Screenshot and help belong to the first run only; a help launch in the second would
        // leave another record behind.
        if (startedIn.size() == 1) {
            shoot(f, "scanopen");
            // Help opens the dialog's help topic.
            QPushButton* help = nullptr;
            for (auto* b : f.findChildren<QPushButton*>())
                if (b->text() == "&Help")
                    help = b;
            EXPECT_TRUE(help);
            if (help)
                help->click();
            // Taken inside the hook, so that the help page's record is gone before the viewer
            // starts and the later check sees the viewer's arguments alone.
            helpPage = launched();  // the help link hands its page to xdg-open
        }
        f.selectFile(QString::fromStdString(page.string()));
        // The hook's return value takes the place of the user's answer, so the dialog never waits
        // for input.
        return int(QDialog::Accepted);
    });
    auto open = fn<DialogExport>("SCAN_ScanOpenDialogBox");
    // The settings menu's way in: its own device client, reply 0, 0.
    EXPECT_EQ(fn<WindowExport>("PROP_DisplayOpenScanDir")(requester_, 4242), 1);
    const auto r = replies();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].wParam, 0u);
    EXPECT_EQ(r[0].lParam, 0);
    EXPECT_EQ(launched(), (std::vector<std::string>{PELX_ARGV_RECORDER, page.string()}));
    // The recorder's own path comes first and the help page second.
    ASSERT_EQ(helpPage.size(), 2u);
    EXPECT_NE(helpPage[1].find("scanning.html#open"), std::string::npos) << helpPage[1];  // 7012
    // The viewer cannot start: still 1, and the box says why.
    setWinexec("PELVIEWR", (tempDir() / "missing-viewer").string());
    EXPECT_EQ(open(requester_, client_), 1);
    ASSERT_EQ(startedIn.size(), 2u);
    EXPECT_EQ(fs::path(startedIn[0]), fs::path(imageDir));
    EXPECT_EQ(fs::path(startedIn[1]), scans);
    EXPECT_NE(read(tempDir() / "boxes.txt").find("not found"), std::string::npos)
        << read(tempDir() / "boxes.txt");
    pelx::afx::SetModalHook([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_EQ(open(requester_, client_), 0);
    EXPECT_EQ(open(requester_, 0), 0) << "no device client, no product ini: no dialog";
}

// Needs a CWinApp, since without an application there is no handle to switch. The hook reads the
// current handle while the dialog is up, which is when the library's module must be in place;
// after the return the host's handle must be back.
TEST_F(EntryPoints, AnExportUsesTheLibrarysResourcesAndGivesTheHostsBack) {
    CWinApp host("host");
    const HINSTANCE hostModule = GetModuleHandleForPath("/opt/host/program");
    host.SetResourceHandle(hostModule);
    std::string during;
    pelx::afx::SetModalHook([&](QDialog&) {
        char path[260] = {};
        GetModulePathOf(AfxGetResourceHandle(), path, sizeof path);
        during = path;
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(fn<DialogExport>("SCAN_ScanOpenDialogBox")(requester_, client_), 0);
    EXPECT_EQ(fs::path(during).filename(), "pelprp03.ENU");
    EXPECT_EQ(host.GetResourceHandle(), hostModule);
}

// The chosen file exists and the dialog is accepted, so the export gets past the choice and has to
// explain in a message box why it returns 0.
TEST_F(EntryPoints, PrintWithoutTheDevicesQueueSaysWhy) {
    const fs::path file = tempDir() / "report.pdf";
    std::ofstream(file) << "%PDF-1.4\n";
    pelx::afx::SetModalHook([&](QDialog& d) {
        auto& f = dynamic_cast<QFileDialog&>(d);
        EXPECT_EQ(f.labelText(QFileDialog::Accept), "&Print");
        shoot(f, "printfile");
        f.selectFile(QString::fromStdString(file.string()));
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(fn<DialogExport>("PRINT_PrintDialogBox")(requester_, client_), 0);
    EXPECT_NE(read(tempDir() / "boxes.txt").find("no program here that prints"), std::string::npos)
        << read(tempDir() / "boxes.txt");
}

TEST_F(EntryPoints, AFaxScanOfTheFeederEndsWithThePagesInTheViewer) {
    const fs::path sheet = tempDir() / "sheet.png";
    // 1969 dots per metre is 50 dots per inch (1969 x 0.0254), so 425 by 550 pixels make a page of
    // 8.5 by 11 inches.
    QImage page(425, 550, QImage::Format_RGB32);
    page.fill(Qt::white);
    page.setDotsPerMeterX(1969);
    page.setDotsPerMeterY(1969);
    ASSERT_TRUE(page.save(QString::fromStdString(sheet.string())));
    std::string error;
    pelx::vdi::DeviceControl device;
    ASSERT_TRUE(device.load({sheet}, &error)) << error;
    using StartFaxScan = LRESULT (*)(DWORD, DWORD, const char*);
    EXPECT_EQ(fn<StartFaxScan>("PROP_StartFaxScan")(0, 0, "Quarterly report"), 1);
    // Scanning and writing the fax take longer than a plain launch, hence the longer limit. The
    // wait is asserted, so a timeout is reported here and not as a wrong argument count.
    ASSERT_EQ(pelx::win::pumpUntil([&] { return fs::exists(tempDir() / "argv.txt"); }, 30s),
              pelx::win::PumpResult::Done);
    const auto argv = launched();
    ASSERT_EQ(argv.size(), 5u);
    EXPECT_EQ(argv[1], "-r");
    // rfind with position 0 can match only at the start, so this tests the prefix of the file
    // name.
    EXPECT_EQ(fs::path(argv[2]).filename().string().rfind("SFF", 0), 0u);
    EXPECT_EQ(argv[3], "-t");
    EXPECT_EQ(argv[4], "Quarterly report");
    EXPECT_GT(fs::file_size(argv[2]), 0u) << "the fax pages are in the file";
    // The recorder only notes its arguments, so the fax file is still there and the test removes
    // it.
    fs::remove(argv[2]);
}

// The printer part relies on the test's setup having no usable queue for the device: the export
// answers 0 and the box names the reason.
TEST_F(EntryPoints, HelpAndAMissingPrinterAnswerAsTheySay) {
    EXPECT_EQ(fn<WindowExport>("PROP_StartHelp")(requester_, 4242), 1);
    const auto r = replies();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].wParam, 0u);
    EXPECT_EQ(r[0].lParam, 0);
    EXPECT_EQ(fn<DialogExport>("PROP_PrintSettings")(requester_, client_), 0);
    EXPECT_NE(read(tempDir() / "boxes.txt").find("not set up on this computer"), std::string::npos)
        << read(tempDir() / "boxes.txt");
}

// Needs no installed product, so it stands outside the fixture and loads the resource file
// directly.
TEST(PopupMenus, Screenshots) {
    const fs::path bin = pelx::executablePath()->parent_path();
    const HINSTANCE module = LoadResModuleFile((bin / "pelprp03.ENU").string().c_str());
    ASSERT_NE(module, 0u);
    for (UINT id : {4339u, 4340u, 4341u}) {
        auto menu = pelx::res::loadMenu(module, id);
        ASSERT_TRUE(menu) << id;
        // Without the installed product's strings the macro is replaced by hand; 14 is the length
        // of "$ProdFullName$". The popup's entries are the children of the menu's first item.
        for (auto& item : menu->items.front().children)
            if (const auto at = item.text.find("$ProdFullName$"); at != std::string::npos)
                item.text.replace(at, 14, "Pellora Series 910");
        auto popup = pelx::prop::buildPopupMenu(*menu);
        EXPECT_GE(popup->actions().size(), 6) << id;
        shoot(*popup, "menu" + std::to_string(id));
    }
    FreeResModule(module);
}

}  // namespace
