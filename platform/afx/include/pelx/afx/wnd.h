#pragma once
// The base of every framework window: a Qt widget with a command table and,
// for windows that take part in the system's messages, a window of the
// message layer (its class name is what FindWindow sees; WM_CLOSE posted to
// it from another program closes the widget as a user's close does).

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "pelx/afx/cmdtarget.h"
#include "pelx/afx/types.h"
#include "pelx/win/windowhost.h"

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    QWidget* GetWidget() const { return widget_; }
    // The message-layer window; 0 for a window made without one.
    HWND GetSafeHwnd() const { return host_ ? host_->hwnd() : 0; }

    // Gives the widget a message-layer window of the class and title.
    bool CreateHost(const std::string& className, const std::string& title);
    // The message-layer class a window of this kind gets when it is made
    // ("" gives it none). Frames, views and dialogs ask it.
    virtual std::string WindowClassName() const { return {}; }

    // A message to this window: through the message layer when it has a
    // window there, else straight through the table.
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    // The message-layer procedure: the table, WM_COMMAND as a command, else
    // the default handling.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

    // Timers of the message layer: WM_TIMER with the identifier arrives
    // through the table. Only for windows that own a message-layer window;
    // 0 otherwise.
    uintptr_t SetTimer(uintptr_t id, UINT elapseMs);
    bool KillTimer(uintptr_t id);

    // Numbered child controls.
    QWidget* GetDlgItem(int id) const;
    static void SetDlgCtrlID(QWidget* w, int id);
    static int GetDlgCtrlID(const QWidget* w);

    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;
    void ShowWindow(bool show);
    void EnableWindow(bool enable);
    void Invalidate();
    CRect GetClientRect() const;
    void DestroyWindow();

protected:
    // Takes the widget; it is deleted with this object (or earlier, by its
    // Qt parent).
    void Attach(QWidget* w);

private:
    QPointer<QWidget> widget_;
    std::unique_ptr<pelx::win::WindowHost> host_;
    HWND creating_ = 0;
};
