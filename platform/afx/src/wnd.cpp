/*
 * Wraps a Qt widget and can give it a window handle through a WindowHost, whose messages arrive in
 * WindowProc. Without a handle, SendMessage calls WindowProc directly, while posting and timers
 * fail because they need one. Most other calls simply do nothing or return an empty value when
 * there is no widget.
 */
#include "pelx/afx/wnd.h"

#include <QVariant>

#include "pelx/win/winapi.h"

namespace {
constexpr const char* kIdProperty = "pelxCtrlId";
}

CWnd::~CWnd() {
    // The host was built on the widget, so it goes first.
    host_.reset();
    delete widget_.data();
}

void CWnd::Attach(QWidget* w) {
    widget_ = w;
}

bool CWnd::CreateHost(const std::string& className, const std::string& title) {
    if (!widget_)
        return false;
    host_ = std::make_unique<pelx::win::WindowHost>(widget_, className, title,
                                                    [this](HWND h, UINT m, WPARAM w, LPARAM l) {
                                                        // Creation messages come before the host
                                                        // knows its handle.
                                                        creating_ = h;
                                                        return WindowProc(m, w, l);
                                                    });
    return host_->hwnd() != 0;
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT r = 0;
    // A mapped message ends here with the result its handler left in r.
    if (HandleMessage(msg, wParam, lParam, r))
        return r;
    if (msg == WM_COMMAND && OnCmdMsg(LOWORD(wParam), nullptr))
        return 0;
    // While the host is still being created GetSafeHwnd gives 0, so the handle noted by the
    // callback is used instead.
    if (const HWND h = GetSafeHwnd() ? GetSafeHwnd() : creating_)
        return DefWindowProc(h, msg, wParam, lParam);
    if (msg == WM_CLOSE && widget_)
        widget_->close();
    return 0;
}

LRESULT CWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (const HWND h = GetSafeHwnd())
        return ::SendMessage(h, msg, wParam, lParam);
    return WindowProc(msg, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    const HWND h = GetSafeHwnd();
    return h ? ::PostMessage(h, msg, wParam, lParam) : FALSE;
}

uintptr_t CWnd::SetTimer(uintptr_t id, UINT elapseMs) {
    const HWND h = GetSafeHwnd();
    // With no callback given, the timer arrives as a WM_TIMER message in WindowProc. Zero means
    // that it was not started.
    return h ? ::SetTimer(h, id, elapseMs, nullptr) : 0;
}

bool CWnd::KillTimer(uintptr_t id) {
    const HWND h = GetSafeHwnd();
    return h && ::KillTimer(h, id);
}

QWidget* CWnd::GetDlgItem(int id) const {
    if (!widget_)
        return nullptr;
    // Searches children at any depth and returns the first match. A widget without an id reads as
    // 0, so a search for 0 can return one that was never given an id.
    for (QWidget* w : widget_->findChildren<QWidget*>())
        if (w->property(kIdProperty).toInt() == id)
            return w;
    return nullptr;
}

void CWnd::SetDlgCtrlID(QWidget* w, int id) {
    if (w)
        w->setProperty(kIdProperty, id);
}

int CWnd::GetDlgCtrlID(const QWidget* w) {
    return w ? w->property(kIdProperty).toInt() : 0;
}

void CWnd::SetWindowText(const std::string& text) {
    if (widget_)
        widget_->setWindowTitle(QString::fromStdString(text));
}

std::string CWnd::GetWindowText() const {
    return widget_ ? widget_->windowTitle().toStdString() : std::string();
}

void CWnd::ShowWindow(bool show) {
    if (widget_)
        widget_->setVisible(show);
}

void CWnd::EnableWindow(bool enable) {
    if (widget_)
        widget_->setEnabled(enable);
}

void CWnd::Invalidate() {
    if (widget_)
        widget_->update();
}

CRect CWnd::GetClientRect() const {
    if (!widget_)
        return {};
    return {0, 0, widget_->width(), widget_->height()};
}

void CWnd::DestroyWindow() {
    host_.reset();
    // Deletion waits for the event loop, so this may be called from the widget's own event
    // handler. Clearing the pointer makes later calls act as if there were no widget.
    if (widget_)
        widget_->deleteLater();
    widget_ = nullptr;
}
