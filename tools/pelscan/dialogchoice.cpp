/*
 * Shows the scan library's dialog and turns its notification into a DialogChoice. The library
 * reports to a tiny window made for this purpose; its procedure stores the answer in gAnswer,
 * which the event loop polls. Window and procedure must run on the waiting thread, as the answer
 * is a plain global.
 */
#include "dialogchoice.h"

#include <QApplication>
#include <chrono>
#include <ostream>

#include "pelx/win/pump.h"
#include "pelx/win/winapi.h"

namespace pelx::pelscan {
namespace {

constexpr UINT kDialogMessage = 1028;
constexpr const char* kWindowClass = "PelscanDialogNotify";

// 0 means no answer yet, which is how the wait and the final check read it.
WPARAM gAnswer = 0;

LRESULT answerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kDialogMessage &&
        (wParam == SCN_NOTIFY_UI_OK || wParam == SCN_NOTIFY_UI_CANCEL)) {
        gAnswer = wParam;
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// The answer window, gone on every way out.
struct AnswerWindow {
    AnswerWindow() {
        WNDCLASS wc{};
        wc.lpfnWndProc = answerProc;
        wc.lpszClassName = kWindowClass;
        RegisterClass(&wc);
        hwnd = CreateWindow(kWindowClass, "pelscan", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
    }
    // The window goes before its class, because a class with a living window cannot be
    // unregistered.
    ~AnswerWindow() {
        if (hwnd)
            DestroyWindow(hwnd);
        UnregisterClass(kWindowClass, 0);
    }
    HWND hwnd = 0;
};

}  // namespace

DialogChoice chooseInDialog(HSCANCLIENT client, std::ostream& err) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        err << "pelscan: --dialog needs a display (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM)\n";
        return DialogChoice::Failed;
    }
    AnswerWindow window;
    if (!window.hwnd) {
        err << "pelscan: cannot make the dialog's notification window\n";
        return DialogChoice::Failed;
    }
    // Cleared before the dialog appears, or the answer of an earlier call would end the wait at
    // once.
    gAnswer = 0;
    if (!ScnDisplayUserInfc(client, window.hwnd, 0, kDialogMessage)) {
        err << "pelscan: the scan dialog could not be shown\n";
        return DialogChoice::Failed;
    }
    // The user takes as long as they like; only the end of the program stops the wait.
    pelx::win::pumpUntil([] { return gAnswer != 0; }, std::chrono::milliseconds(-1));
    ScnCloseUserInfc(client);
    if (gAnswer == SCN_NOTIFY_UI_OK)
        return DialogChoice::Ok;
    // The loop ended without an answer, so the program is being stopped; the caller sees this as
    // Cancelled.
    if (!gAnswer)
        err << "pelscan: stopped\n";
    return DialogChoice::Cancelled;
}

}  // namespace pelx::pelscan
