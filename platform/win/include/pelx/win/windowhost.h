#pragma once
// A window of the message layer owned by a Qt widget (or any QObject), so that
// a widget is addressed by an HWND like every other window: other programs
// post or send to that handle and the procedure given here answers.
//
// The host mirrors the widget into the session's window table (visible,
// enabled, minimised, title) and carries ShowWindow, EnableWindow and
// SetWindowText on the handle to the widget through its Qt properties and
// slots ("visible", "enabled", "windowTitle", show/hide/showMinimized/
// showNormal). WM_CLOSE's default handling calls the widget's close() slot.
// The window is destroyed with the host (with WM_DESTROY, so declare a host
// member after the members its procedure uses) or, when the widget goes
// first, without messages (the widget is half gone by then). Create and use it
// on the widget's thread.

#include <functional>
#include <memory>
#include <string>

#include "pelx/win/winapi.h"

class QObject;

namespace pelx::win {

class WindowHost {
public:
    using Procedure = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

    // `procedure` may be empty (DefWindowProc only). It should end with
    // DefWindowProc(hwnd, message, wParam, lParam) for what it does not handle.
    // The class is registered when this process has none of that name.
    WindowHost(QObject* widget, const std::string& className, const std::string& title,
               Procedure procedure, DWORD style = 0, HWND owner = 0);
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    HWND hwnd() const;  // 0 when creation failed or the widget is gone
    QObject* widget() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace pelx::win
