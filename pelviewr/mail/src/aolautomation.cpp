/*
 * Attaches a file to a new AOL mail by finding the client's windows and sending them the commands
 * their buttons would send. A caller gets the main window from bringUpAol, which looks for a
 * running client before it launches one, and passes it to runAolAutomation, which picks the click
 * sequence by client kind. Both sequences work through Driver, whose calls return only after the
 * client has answered or the idle time has run out. Each click opens the window that the next
 * lookup needs, so the steps cannot be reordered. The first window not found ends the run with the
 * AolStep for it.
 */
#include "pelx/viewer/mail/aolautomation.h"

#include <unistd.h>

#include <cstring>
#include <system_error>
#include <vector>

#include "pelx/process.h"
#include "pelx/win/pump.h"

namespace pelx::viewer::mail {
namespace {

using std::chrono::milliseconds;
constexpr WPARAM kIdOk = 1;  // the dialog's OK command

// FindWindowEx with parent 0 searches the top-level windows, so a missing parent has to give 0
// here instead of a stray match. This also lets lookups be nested and tested once at the end.
HWND child(HWND parent, const char* className, const char* title = nullptr) {
    return parent ? FindWindowEx(parent, 0, className, title) : 0;
}

// Zero steps gives the window itself; running past the last sibling, or starting from 0, gives 0.
HWND nextSibling(HWND hwnd, int steps) {
    for (int i = 0; hwnd && i < steps; ++i)
        hwnd = GetWindow(hwnd, GW_HWNDNEXT);
    return hwnd;
}

// The n-th (1-based) child window in child order.
HWND nthChild(HWND parent, int n) {
    return n < 1 ? 0 : nextSibling(GetWindow(parent, GW_CHILD), n - 1);
}

// A top-level window of that class and title owned by the client's main window.
HWND ownedTopLevel(HWND owner, const char* className, const char* title) {
    // The search resumes after each match, because another program may show a window with the same
    // class and title. For an owned top-level window GetParent returns its owner, which tells the
    // client's own dialog apart.
    for (HWND h = FindWindowEx(0, 0, className, title); h; h = FindWindowEx(0, h, className, title))
        if (GetParent(h) == owner)
            return h;
    return 0;
}

// Holds the main window, which it does not own, and the time limits for one run. Results of sends
// are dropped: a client that did not react shows up as a missing window at the next lookup.
class Driver {
public:
    Driver(HWND main, const AolOptions& options) : main_(main), options_(options) {}

    // The client's process has handled everything sent so far.
    void waitIdle() const {
        // WM_NULL has no effect, but it is answered only when the client's thread gets to it,
        // after messages sent earlier. The timeout keeps a hung client from blocking the viewer
        // for good.
        ULONG_PTR result = 0;
        SendMessageTimeout(main_, WM_NULL, 0, 0, SMTO_NORMAL,
                           static_cast<UINT>(options_.idleTimeout.count()), &result);
    }

    void send(HWND target, WPARAM wParam, LPARAM lParam) const {
        ULONG_PTR result = 0;
        SendMessageTimeout(target, WM_COMMAND, wParam, lParam, SMTO_NORMAL,
                           static_cast<UINT>(options_.idleTimeout.count()), &result);
        waitIdle();
    }

    // A click of `control` as its parent `on` hears it.
    void click(HWND on, HWND control, WPARAM wParam) const {
        // As with a real WM_COMMAND from a control, lParam carries the control's handle, by which
        // the receiver can tell its buttons apart.
        send(on, wParam, static_cast<LPARAM>(control));
    }
    void click(HWND on, HWND control) const {
        // The high word 0 is the notification code for a click, BN_CLICKED; a button with id 4
        // therefore sends wParam 4.
        const auto id = static_cast<WORD>(GetWindowLong(control, GWL_ID));
        click(on, control, static_cast<WPARAM>(MAKELONG(id, 0)));
    }

    // Polls for the start window, for at most the delay time; goes on
    // either way (a client already signed on shows none).
    void waitForStartWindow(HWND mdi, const char* title) const {
        pelx::win::pumpUntil([&] { return child(mdi, "AOL Child", title) != 0; },
                             options_.delayTime, options_.pollInterval);
    }

    void setText(HWND hwnd, const std::string& text) const {
        SetWindowText(hwnd, text.c_str());
        waitIdle();
    }

    HWND main() const { return main_; }

private:
    HWND main_;
    AolOptions options_;
};

// Needs no tool bar: the compose command goes straight to the main window, and the file dialog is
// opened from the mail window itself.
AolStep runVersion3(const Driver& d, const std::string& path) {
    const HWND mdi = child(d.main(), "MDIClient");
    if (!mdi)
        return AolStep::NoMdiClient;
    d.waitForStartWindow(mdi, "Welcome");
    d.send(d.main(), kAolComposeCommand, 0);
    const HWND compose = child(mdi, "AOL Child", "Compose Mail");
    if (!compose)
        return AolStep::NoMailWindow;
    HWND attach = 0;
    // The button is found by its exact text among the direct children, so a sibling titled
    // "Attachments" is not taken for it.
    for (HWND h = GetWindow(compose, GW_CHILD); h && !attach; h = GetWindow(h, GW_HWNDNEXT)) {
        char text[64] = {};
        GetWindowText(h, text, sizeof text);
        if (std::strcmp(text, "Attach") == 0)
            attach = h;
    }
    if (!attach)
        return AolStep::NoAttachButton;
    d.click(compose, attach);
    const HWND dialog = ownedTopLevel(d.main(), "#32770", "Attach File");
    const HWND edit = child(dialog, "Edit");
    if (!edit)
        return AolStep::NoFileDialog;
    d.setText(edit, path);
    const HWND open = child(dialog, "Button", "&Open");
    if (!open)
        return AolStep::NoOpenButton;
    // The OK command is sent explicitly, whatever id the Open button carries. The path must be in
    // the edit field by now.
    d.click(dialog, open, kIdOk);
    return AolStep::Done;
}

// Kinds 3 to 5 stand for versions 4.0 to 6.0, so clientKind - 1 gives the button's position: kind
// 3 takes child 2, kind 5 child 4. The other buttons have no title to go by and are reached by
// counting siblings from a control with a known class.
AolStep runVersion4to6(const Driver& d, int clientKind, const std::string& path) {
    const HWND mdi = child(d.main(), "MDIClient");
    if (!mdi)
        return AolStep::NoMdiClient;
    d.waitForStartWindow(mdi, "Sign On");
    const HWND toolbar = child(child(d.main(), "AOL Toolbar"), "_AOL_Toolbar");
    if (!toolbar)
        return AolStep::NoToolbar;
    // The mail button: 2nd child for 4.0, 3rd for 5.0, 4th for 6.0.
    const HWND mailButton = nthChild(toolbar, clientKind - 1);
    if (!mailButton)
        return AolStep::NoMailButton;
    d.click(toolbar, mailButton);
    const HWND write = child(mdi, "AOL Child", "Write Mail");
    const HWND rich = child(write, "RICHCNTL");
    // Covers a missing mail window as well, since child() of 0 is 0.
    if (!rich)
        return AolStep::NoMailWindow;
    const HWND attachments = nextSibling(rich, 2);
    if (!attachments)
        return AolStep::NoAttachButton;
    d.click(write, attachments);
    // The attachment list is a top-level window owned by the main window, so a search among the
    // MDI children would not find it.
    const HWND list = ownedTopLevel(d.main(), "_AOL_Modal", "Attachments");
    const HWND attach = nextSibling(child(list, "_AOL_Tree"), 1);
    if (!attach)
        return AolStep::NoAttachmentList;
    d.click(list, attach);
    const HWND dialog = ownedTopLevel(d.main(), "#32770", "Attach");
    const HWND edit = child(dialog, "Edit");
    if (!edit)
        return AolStep::NoFileDialog;
    d.setText(edit, path);
    const HWND open = child(dialog, "Button", "&Open");
    if (!open)
        return AolStep::NoOpenButton;
    d.click(dialog, open, kIdOk);
    // The list's close button, when there is one.
    if (const HWND done = nextSibling(attach, 2); done && IsWindow(list))
        d.click(list, done);
    return AolStep::Done;
}

}  // namespace

std::filesystem::path aolProgram(const std::string& installDirectory) {
    return std::filesystem::path(installDirectory) / "aol.exe";
}

// Compares the executable behind the window's process with the program, because any process can
// create a window with the client's class and title. Every failure on the way, such as a process
// that has ended, counts as no match.
bool windowRunsProgram(HWND hwnd, const std::filesystem::path& program) {
    DWORD pid = 0;
    if (!hwnd || !GetWindowThreadProcessId(hwnd, &pid) || pid == 0)
        return false;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (ec || exe.empty())
        return false;
    // Compares the files themselves, not their names, so an installation reached through a
    // symbolic link still matches.
    return std::filesystem::equivalent(exe, program, ec) && !ec;
}

HWND findAolMainWindow(const std::filesystem::path& program) {
    for (HWND h = FindWindowEx(0, 0, kAolFrameClass, kAolFrameTitle); h;
         h = FindWindowEx(0, h, kAolFrameClass, kAolFrameTitle))
        if (windowRunsProgram(h, program))
            return h;
    return 0;
}

HWND launchAolAndWait(const std::filesystem::path& program, std::chrono::milliseconds wait) {
    SpawnOptions options;
    options.workingDirectory = program.parent_path();
    // The program is given by its full path and must not be looked up elsewhere.
    options.searchPath = false;
    options.detached = true;
    const std::vector<std::string> argv{program.string()};
    if (!spawnProcess(argv, options).started())
        return 0;
    HWND found = 0;
    // A started process has no window at first, so the search is repeated every 100 ms. If the
    // time runs out, found is still 0 from the last attempt.
    pelx::win::pumpUntil([&] { return (found = findAolMainWindow(program)) != 0; }, wait,
                         milliseconds(100));
    return found;
}

HWND bringUpAol(const std::filesystem::path& program, const AolLauncher& launch) {
    if (const HWND h = findAolMainWindow(program)) {
        // SW_SHOW would leave a minimised window minimised, hence the separate restore.
        ShowWindow(h, IsIconic(h) ? SW_RESTORE : SW_SHOW);
        return h;
    }
    return launch ? launch(program) : 0;
}

// A kind outside 2 to 5 returns NoMdiClient without sending the client anything.
AolStep runAolAutomation(HWND aolMain, int clientKind, const std::string& path,
                         const AolOptions& options) {
    const Driver driver(aolMain, options);
    if (clientKind == 2)
        return runVersion3(driver, path);
    if (clientKind >= 3 && clientKind <= 5)
        return runVersion4to6(driver, clientKind, path);
    return AolStep::NoMdiClient;
}

}  // namespace pelx::viewer::mail
