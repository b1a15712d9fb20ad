// The copy options dialog procedure: the record in and out, the size
// presets, slider and edits, the layout buttons and "ActiveUI".

#include <gtest/gtest.h>

#include "copydialog.h"

#include <filesystem>
#include <fstream>
#include <thread>

#include "pelmsg03.h"
#include "pelx/module.h"
#include "pelx/utils/helplink.h"
#include "pelx/win/pump.h"
#include "startfixture.h"

namespace pelx::start::testing {
namespace {

using namespace copy;
namespace cid = copy::ids;

// Window class registered for each test and removed again in TearDown, with host() as its window
// procedure.
constexpr const char* kDialogClass = "CopyDialogTest";

// Plays the dialog manager: what the dialog procedure leaves goes to the
// default procedure.
LRESULT host(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A nonzero result is final and goes back to the sender, which is how open() sees TRUE for
    // WM_INITDIALOG. A zero result also sends the message on to the default procedure.
    if (const LRESULT r = CopyDialog(hwnd, message, wParam, lParam))
        return r;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Drives the dialog procedure with plain messages, without a user or real controls. Each test
// fills `record`, calls open(), sends commands, and then reads the form, the record or the
// "ActiveUI" object.
class CopyDialogTest : public StartTest {
protected:
    void SetUp() override {
        StartTest::SetUp();
        client_ = vdiRegisterClient("copydialogtest", 0);
        ASSERT_GT(client_, 0);
        WNDCLASS wc{};
        wc.lpfnWndProc = host;
        wc.lpszClassName = kDialogClass;
        RegisterClass(&wc);
        dialog_ = CreateWindowEx(0, kDialogClass, "copy", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
        ASSERT_NE(dialog_, 0u);
        // Needs client_, because deviceId() asks the device through it; the registration above
        // therefore comes first.
        activeUI_ = ObjRegisterObject("ActiveUI", deviceId());
    }
    void TearDown() override {
        // TearDown also runs when an ASSERT in SetUp stopped early, so dialog_ may still be 0. The
        // window goes before its class, since Win32 does not unregister a class that still has
        // windows.
        if (dialog_)
            DestroyWindow(dialog_);
        UnregisterClass(kDialogClass, 0);
        ObjUnregisterObject(activeUI_);
        vdiUnregisterClient(client_);
        StartTest::TearDown();
    }
    DWORD deviceId() const {
        return static_cast<DWORD>(vdiDevGetInfo(client_, VDI_INFO_DEVICE_ID));
    }
    CopyDialogForm& open() {
        // Without a device client the dialog ends at once with 2, so this is set before
        // WM_INITDIALOG. The dialog gets the address of the member and IDOK writes the choices
        // back there.
        record.deviceClient = client_;
        EXPECT_EQ(SendMessage(dialog_, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&record)), TRUE);
        CopyDialogForm* f = copyDialogForm(dialog_);
        EXPECT_NE(f, nullptr);
        return *f;
    }
    void command(int id, WORD code = kBnClicked, LPARAM value = 0) {
        // Packs the control id into the low word and the notification code into the high word, as
        // WM_COMMAND does. For kCbnSelChange, `value` carries the index of the chosen item.
        SendMessage(dialog_, WM_COMMAND, static_cast<WPARAM>(id) | static_cast<WPARAM>(code) << 16,
                    value);
    }
    void type(int id, const char* text) {
        // Setting the text alone tells the dialog nothing; the kEnChange that follows does. Limits
        // are a separate step that a test triggers with kEnKillFocus.
        copyDialogForm(dialog_)->setText(id, text);
        command(id, kEnChange);
    }
    LONG activeUI() const {
        WORD t = 0;
        LONG v = 0;
        ObjGetValue(activeUI_, &t, &v, sizeof v);
        return v;
    }

    CopyDialogRecord record;
    HVDICLIENT client_ = 0;
    HWND dialog_ = 0;
    HOBJECT activeUI_ = 0;
};

TEST_F(CopyDialogTest, TheRecordsValuesComeInAndTheUsersGoOut) {
    record.level = 3;
    record.count = 7;
    record.firstChoice = 2;
    record.layout = 2;
    // A list value and not an index: value 3 shows as item 2, and choosing item 1 further down
    // gives value 7.
    record.listChoice = 3;
    record.check = 0;
    record.extraChoice = 11;
    CopyDialogForm& f = open();
    EXPECT_EQ(f.position(cid::kLevelSlider), 3);
    EXPECT_EQ(f.text(cid::kCountEdit), "7");
    EXPECT_TRUE(f.checked(cid::kFirst2));
    EXPECT_EQ(f.selection(cid::kList), 2) << "value 3 is the third item";
    EXPECT_FALSE(f.checked(cid::kCheck));
    EXPECT_EQ(f.text(cid::kSizeEdit), "100");
    EXPECT_EQ(f.selection(cid::kSizePresets), 4);
    // The slider counts from 50 percent, so 100 percent stands at position 50 and position 100
    // means 150 percent.
    EXPECT_EQ(f.position(cid::kSizeSlider), 50);
    EXPECT_EQ(activeUI() & 0x10, 0x10) << "open while the dialog is";

    // The word is the new position and the long parameter the control's id, where Win32 itself
    // would pass a window handle.
    SendMessage(dialog_, WM_HSCROLL, 1, cid::kLevelSlider);
    SendMessage(dialog_, WM_HSCROLL, 100, cid::kSizeSlider);
    EXPECT_EQ(f.text(cid::kSizeEdit), "150");
    EXPECT_EQ(f.selection(cid::kSizePresets), -1) << "150 is no preset";
    type(cid::kCountEdit, "12");
    command(cid::kFirst1);
    command(cid::kList, kCbnSelChange, 1);
    command(cid::kCheck);
    command(IDOK);

    EXPECT_EQ(copyDialogEnd(dialog_), 1);
    EXPECT_EQ(record.level, 1);
    // Both forms of the size come back: the slider position 100 and the percentage 50 + 100 = 150.
    EXPECT_EQ(record.sizeOffset, 100);
    EXPECT_EQ(record.sizePercent, 150);
    EXPECT_EQ(record.count, 12);
    EXPECT_EQ(record.firstChoice, 1);
    // The layout and the extra choice were not touched, so they must come back as they went in.
    EXPECT_EQ(record.layout, 2);
    EXPECT_EQ(record.listChoice, 7);
    EXPECT_EQ(record.check, 1);
    EXPECT_EQ(record.extraChoice, 11);
    EXPECT_EQ(record.activeUI, 0u);
    EXPECT_EQ(activeUI() & 0x10, 0) << "no dialog is open any more";
}

TEST_F(CopyDialogTest, SizePresetsSliderAndEditFollowOneAnother) {
    CopyDialogForm& f = open();
    command(cid::kSizePresets, kCbnSelChange, 0);
    // The first preset is 72 percent, which puts the slider at 72 - 50 = 22.
    EXPECT_EQ(f.text(cid::kSizeEdit), "72");
    EXPECT_EQ(f.position(cid::kSizeSlider), 22);
    type(cid::kSizeEdit, "95");
    EXPECT_EQ(f.selection(cid::kSizePresets), 2) << "95 is the third preset";
    EXPECT_EQ(f.position(cid::kSizeSlider), 45);
    type(cid::kSizeEdit, "250");
    // 250 is beyond the largest size, so the slider stops at 150, its place for 200 percent.
    // Losing the focus then rewrites the text to 200.
    EXPECT_EQ(f.position(cid::kSizeSlider), 150);
    command(cid::kSizeEdit, kEnKillFocus);
    EXPECT_EQ(f.text(cid::kSizeEdit), "200");
    type(cid::kSizeEdit, "20");
    command(cid::kSizeEdit, kEnKillFocus);
    EXPECT_EQ(f.text(cid::kSizeEdit), "50");
    // The lower limit works the same way: 20 becomes 50 percent, which is slider position 0.
    EXPECT_EQ(f.position(cid::kSizeSlider), 0);
    // Copies are held to 1 through 99: 0 is raised to 1 and 150 is lowered to 99.
    type(cid::kCountEdit, "0");
    command(cid::kCountEdit, kEnKillFocus);
    EXPECT_EQ(f.text(cid::kCountEdit), "1");
    type(cid::kCountEdit, "150");
    command(cid::kCountEdit, kEnKillFocus);
    EXPECT_EQ(f.text(cid::kCountEdit), "99");
}

TEST_F(CopyDialogTest, LayoutButtonsSwitchTheOtherChoicesOffAndOn) {
    CopyDialogForm& f = open();
    const int pairs[] = {10775,        cid::kList,        10776, cid::kFirst2, cid::kFirst1,
                         cid::kFirst0, cid::kExtraButton, 10779};
    for (int c : pairs)
        EXPECT_TRUE(f.enabled(c)) << c;
    command(cid::kLayout1);
    for (int c : pairs)
        EXPECT_FALSE(f.enabled(c)) << c;
    // The command goes straight to the dialog procedure, although a disabled button would send
    // none, so the procedure itself has to refuse it.
    command(cid::kFirst2);
    EXPECT_TRUE(f.checked(cid::kFirst1)) << "a switched-off choice does not change";
    command(IDOK);
    EXPECT_EQ(record.layout, 1);
    EXPECT_EQ(record.firstChoice, 1);
}

TEST_F(CopyDialogTest, CancelKeepsTheRecordAndWithoutADeviceTheDialogEndsAtOnce) {
    // Copied before open(), so that it holds the values from before the dialog could touch them.
    CopyDialogRecord before = record;
    CopyDialogForm& f = open();
    SendMessage(dialog_, WM_HSCROLL, 3, cid::kLevelSlider);
    type(cid::kCountEdit, "5");
    (void)f;
    command(IDCANCEL);
    EXPECT_EQ(copyDialogEnd(dialog_), 2);
    EXPECT_EQ(record.level, before.level);
    EXPECT_EQ(record.count, before.count);
    EXPECT_EQ(activeUI() & 0x10, 0);

    // A fresh record has no device client. The same window is initialized again and must end with
    // 2, without a form and without counting as an open dialog.
    CopyDialogRecord none;
    SendMessage(dialog_, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&none));
    EXPECT_EQ(copyDialogEnd(dialog_), 2);
    EXPECT_EQ(copyDialogForm(dialog_), nullptr);
    EXPECT_EQ(none.activeUI, 0u);
}

// Help opens the page of the control asked about, and the Help button the
// dialog's own; the browser is a recorder of its arguments.
TEST_F(CopyDialogTest, HelpOpensTheControlsTopicAndTheButtonTheDialogs) {
    namespace fs = std::filesystem;
    const fs::path path = tempDir() / "path";
    fs::create_directories(path);
    // The recorder takes the name xdg-open in a folder that is put first in PATH, so a lookup
    // finds it before a real one.
    fs::create_symlink(pelx::executablePath()->parent_path() / "utils_argv_recorder",
                       path / "xdg-open");
    const char* old = std::getenv("PATH");
    // The new value is built from `old` before setEnv runs, since changing the environment can
    // invalidate the pointer getenv returned.
    setEnv("PATH", path.string() + ":" + (old ? old : "/usr/bin:/bin"));
    // Hides the fixture's `record` inside this test; open() still uses the member.
    const fs::path record = tempDir() / "argv.txt";
    setEnv("PELX_ARGV_RECORD", record.string());
    // Waits up to ten seconds for the recorder's file and returns its second line, the first
    // argument after the program name. Removing the file makes the next call wait for the next
    // launch instead of reading the old one.
    const auto opened = [&]() -> std::string {
        pelx::win::pumpUntil([&] { return fs::exists(record); }, std::chrono::seconds(10));
        std::ifstream in(record);
        std::string program, url;
        std::getline(in, program);
        std::getline(in, url);
        in.close();
        fs::remove(record);
        return url;
    };
    open();
    HELPREQUEST request{sizeof(HELPREQUEST), HELP_CONTEXT_WINDOW, cid::kCountEdit, 0, 0, 0, 0};
    EXPECT_EQ(SendMessage(dialog_, WM_HELP, 0, reinterpret_cast<LPARAM>(&request)), TRUE);
    EXPECT_NE(opened().find("copy.html#copies"), std::string::npos);
    // 9 is the Win32 id IDHELP, the dialog's Help button.
    command(9);
    EXPECT_NE(opened().find("copy.html"), std::string::npos);
    EXPECT_EQ(copyDialogEnd(dialog_), 0) << "help leaves the dialog open";
}

}  // namespace
}  // namespace pelx::start::testing
