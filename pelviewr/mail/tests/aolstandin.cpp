// A stand-in for the America Online client as the automation sees it: the
// main window, its MDI client, tool bar, mail window, attachment list and
// file dialog with the classes, titles and child order of that client. Each
// click it hears and the path typed into its file dialog are written to
// standard output, one line each.
//
//   aolstandin --version 3|4|5|6 [--signed-on] [--without NAME]... [--minimised]
//
// NAME leaves out a window: "MDIClient", "Toolbar", "Write Mail",
// "Compose Mail", "Attachments", "Attach" (either file dialog), "Open".
// Ends on "quit" on standard input, when its main window is closed, or
// after a minute.

#include <unistd.h>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "pelx/win/winapi.h"

namespace {

// Used when no version is given, as when the launcher starts the program without arguments.
int version = 4;
std::set<std::string> without;
// A handle stays 0 until its window is made. onCommand compares the receiving window with these to
// tell which part of the client was clicked.
HWND mainWnd = 0, mdi = 0, toolbar = 0, writeMail = 0, writeAttach = 0, compose = 0,
     composeAttach = 0, list = 0, listAttach = 0, listClose = 0, dialog = 0, edit = 0, open = 0;

// Output to a pipe is buffered in blocks, so without the flush the test would wait for a line
// still held here.
void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

bool has(const char* name) {
    return !without.count(name);
}

// Without WS_CHILD the parent argument becomes the owner, which gives the top-level dialogs that
// the automation looks for by owner. For a child window the menu argument carries the control id.
HWND make(const char* cls, const char* title, HWND parent, int id, bool childWindow = true) {
    return CreateWindowEx(0, cls, title, (childWindow ? WS_CHILD : 0) | WS_VISIBLE, 0, 0, 10, 10,
                          parent, static_cast<uintptr_t>(id), 0, nullptr);
}

// Both file dialogs are built here and differ only in title. Leaving out "Open" still gives a
// dialog with an edit field, so the path can be set but not confirmed.
void openFileDialog(const char* title) {
    if (!has("Attach"))
        return;
    dialog = make("#32770", title, mainWnd, 0, false);
    make("Static", "File name:", dialog, 1090);
    edit = make("Edit", "", dialog, 1152);
    if (has("Open"))
        open = make("Button", "&Open", dialog, 1);
    make("Button", "Cancel", dialog, 2);
}

// Acts on a command by the window that hears it and the control named in lParam. The windows a
// click opens are made before this returns, so a sender that waits for the answer finds them at
// its next lookup.
void onCommand(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    const HWND from = static_cast<HWND>(lParam);
    if (hwnd == mainWnd && wParam == 16434) {
        say("compose");
        if (has("Compose Mail")) {
            compose = make("AOL Child", "Compose Mail", mdi, 0);
            // "Attachments" comes before "Attach", so a search that matched only the start of a
            // title would click the wrong button.
            make("_AOL_Edit", "", compose, 1);
            make("_AOL_Icon", "Send", compose, 2);
            make("_AOL_Icon", "Attachments", compose, 3);
            composeAttach = make("_AOL_Icon", "Attach", compose, 4);
        }
    } else if (hwnd == toolbar) {
        // Counts from 1 up to the clicked button, so the line reports the position really used. A
        // sender that is no child of the tool bar gives 9, one past the eight buttons.
        int index = 1;
        for (HWND h = GetWindow(toolbar, GW_CHILD); h && h != from; h = GetWindow(h, GW_HWNDNEXT))
            ++index;
        say("toolbar " + std::to_string(index));
        // The mail button is the 2nd, 3rd or 4th for 4.0, 5.0 and 6.0.
        if (index == version - 2 && has("Write Mail")) {
            writeMail = make("AOL Child", "Write Mail", mdi, 0);
            // The order matters: the automation counts two siblings on from RICHCNTL, past "Send",
            // to reach "Attachments".
            make("_AOL_Edit", "", writeMail, 1);
            make("RICHCNTL", "", writeMail, 2);
            make("_AOL_Icon", "Send", writeMail, 3);
            writeAttach = make("_AOL_Icon", "Attachments", writeMail, 4);
        }
    } else if (hwnd == writeMail) {
        say(from == writeAttach ? "write attachments" : "write other");
        if (from == writeAttach && has("Attachments")) {
            list = make("_AOL_Modal", "Attachments", mainWnd, 0, false);
            // "Attach" must directly follow the tree and "OK" must be two places after "Attach",
            // since both are reached by counting.
            make("_AOL_Tree", "", list, 1);
            listAttach = make("_AOL_Icon", "Attach", list, 2);
            make("_AOL_Icon", "Detach", list, 3);
            listClose = make("_AOL_Icon", "OK", list, 4);
        }
    } else if (hwnd == compose) {
        say(from == composeAttach ? "compose attach" : "compose other");
        if (from == composeAttach)
            openFileDialog("Attach File");
    } else if (hwnd == list) {
        if (from == listAttach) {
            say("list attach");
            // The list stays open behind the file dialog, so its close button can still be clicked
            // afterwards.
            openFileDialog("Attach");
        } else {
            say(from == listClose ? "list close" : "list other");
        }
    } else if (hwnd == dialog) {
        char text[256] = {};
        // The text has to be read before the dialog is destroyed, as its edit field goes with it.
        GetWindowText(edit, text, sizeof text);
        // Only the Open button together with command 1 is reported as "open"; any other command to
        // the dialog shows up as "dialog other".
        say((from == open && wParam == 1 ? "open " : "dialog other ") + std::string(text));
        DestroyWindow(dialog);
        dialog = 0;
    } else {
        say("unexpected command " + std::to_string(wParam));
    }
}

LRESULT proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        onCommand(hwnd, wParam, lParam);
        return 0;
    }
    // Only the main window ends the program; destroying a file dialog must not.
    if (message == WM_DESTROY && hwnd == mainWnd)
        QCoreApplication::quit();
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bool signedOn = false, minimised = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--version") && i + 1 < argc)
            version = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--without") && i + 1 < argc)
            without.insert(argv[++i]);
        else if (!std::strcmp(argv[i], "--signed-on"))
            signedOn = true;
        else if (!std::strcmp(argv[i], "--minimised"))
            minimised = true;
    }
    // All classes share one window procedure and must be registered before the first window is
    // made. Text set from outside is kept by DefWindowProc, which is how the edit field gets the
    // path.
    for (const char* cls : {"AOL Frame25", "MDIClient", "AOL Child", "AOL Toolbar", "_AOL_Toolbar",
                            "_AOL_Icon", "_AOL_Edit", "RICHCNTL", "_AOL_Modal", "_AOL_Tree",
                            "#32770", "Static", "Edit", "Button"}) {
        WNDCLASS wc{};
        wc.lpfnWndProc = proc;
        wc.lpszClassName = cls;
        RegisterClass(&wc);
    }
    mainWnd = make("AOL Frame25", "America  Online", 0, 0, false);
    if (minimised)
        ShowWindow(mainWnd, SW_MINIMIZE);
    if (has("Toolbar")) {
        // The tool bar sits two levels deep, and the automation looks up the outer and the inner
        // window in turn.
        const HWND bar = make("AOL Toolbar", "", mainWnd, 100);
        toolbar = make("_AOL_Toolbar", "", bar, 101);
        // Eight buttons are more than any version needs, so a click at a wrong position is still
        // heard and reported with its number.
        for (int i = 1; i <= 8; ++i)
            make("_AOL_Icon", "", toolbar, 200 + i);
    }
    if (has("MDIClient")) {
        mdi = make("MDIClient", "", mainWnd, 0xE900);
        // A client already signed on has no start window, which leaves the automation polling for
        // its full delay.
        if (!signedOn)
            make("AOL Child", version == 3 ? "Welcome" : "Sign On", mdi, 0);
    }
    // Must stay after the windows above: the test begins to drive the client as soon as it reads
    // this line.
    say("ready " + std::to_string(mainWnd));

    // Input is watched from the event loop, because a blocking read would keep the windows from
    // answering messages.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buf[64];
        const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            // At end of input the descriptor stays readable, so the notifier would otherwise fire
            // again and again.
            input.setEnabled(false);  // no one to tell us more
            return;
        }
        if (std::string(buf, static_cast<size_t>(n)).find("quit") != std::string::npos) {
            // Written before quitting, while the main window still exists, and so the last line a
            // test reads.
            say("visible " + std::to_string(IsWindowVisible(mainWnd) ? 1 : 0) + " iconic " +
                std::to_string(IsIconic(mainWnd) ? 1 : 0));
            app.quit();
        }
    });
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}
