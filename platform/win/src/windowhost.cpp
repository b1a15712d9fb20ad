/*
 * Binds a Qt object to a window of the window table and carries state both ways. Window code
 * reaches the widget through the hooks in the shared state, as slots and properties; an event
 * filter on the widget copies its changes back into the window's flags and title. The host object
 * and the window own that state, while the filter holds it weakly. Whichever side ends first
 * zeroes the handle in it, which tells the others that there is nothing left to mirror.
 */
#include "pelx/win/windowhost.h"

#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include "core.h"
#include "windowtable.h"

using namespace pelx::win::detail;

namespace pelx::win {

namespace {

// Lives as a child of the widget: mirrors its state, and goes with it.
class Bridge : public QObject {
public:
    Bridge(QObject* widget, std::weak_ptr<WindowHost::State> state)
        : QObject(widget), state_(std::move(state)) {
        widget->installEventFilter(this);
    }
    ~Bridge() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::weak_ptr<WindowHost::State> state_;
};

}  // namespace

// The QPointers turn null when their objects die, so the hooks test the widget before they use it.
struct WindowHost::State : HostHooks {
    QPointer<QObject> widget;
    QPointer<QObject> bridge;
    HWND hwnd = 0;

    void show(int command) override {
        if (!widget)
            return;
        // Commands without a case below, SW_SHOW among them, end in a plain show().
        const char* slot = "show";
        switch (command) {
            case SW_HIDE:
                slot = "hide";
                break;
            case SW_MINIMIZE:
            case SW_SHOWMINIMIZED:
            case SW_SHOWMINNOACTIVE:
                slot = "showMinimized";
                break;
            case SW_SHOWMAXIMIZED:
                slot = "showMaximized";
                break;
            case SW_RESTORE:
            case SW_SHOWNORMAL:
                slot = "showNormal";
                break;
            default:
                break;
        }
        // The slot has run by the time this returns, and its events have passed through
        // Bridge::eventFilter, which updates the flags.
        QMetaObject::invokeMethod(widget.data(), slot, Qt::DirectConnection);
    }
    void enable(bool enabled) override {
        if (widget)
            widget->setProperty("enabled", enabled);
    }
    void setTitle(const std::string& title) override {
        // Without the check, setProperty would add a dynamic property to an object that has no
        // title.
        if (widget && widget->property("windowTitle").isValid())
            widget->setProperty("windowTitle", QString::fromStdString(title));
    }
    bool close() override {
        // True means only that the slot was found and run: a widget that refuses to close stays,
        // and so does its window.
        return widget && QMetaObject::invokeMethod(widget.data(), "close", Qt::DirectConnection);
    }
    void windowGone() override { hwnd = 0; }
};

namespace {

// Runs when the widget deletes its children. Coming from ~WindowHost the handle is already 0, and
// nothing is left to do.
Bridge::~Bridge() {
    auto s = state_.lock();
    if (!s || !s->hwnd)
        return;
    const HWND hwnd = s->hwnd;
    // Zeroed and cleared before the drop, so that no hook or event reaches a widget that is being
    // destroyed.
    s->hwnd = 0;
    s->widget.clear();
    dropWindowQuietly(hwnd);
}

bool Bridge::eventFilter(QObject* watched, QEvent* event) {
    auto s = state_.lock();
    if (!s || !s->hwnd || watched != s->widget)
        return false;
    switch (event->type()) {
        case QEvent::Show:
            setHostState(s->hwnd, kFlagVisible, 0);
            break;
        case QEvent::Hide:
            setHostState(s->hwnd, 0, kFlagVisible);
            break;
        case QEvent::EnabledChange:
            // The event doesn't carry the new value, so it is read back from the widget.
            if (watched->property("enabled").toBool())
                setHostState(s->hwnd, 0, kFlagDisabled);
            else
                setHostState(s->hwnd, kFlagDisabled, 0);
            break;
        case QEvent::WindowStateChange:
            if (watched->property("minimized").toBool())
                setHostState(s->hwnd, kFlagIconic, 0);
            else
                setHostState(s->hwnd, 0, kFlagIconic);
            break;
        case QEvent::WindowTitleChange:
            setHostTitle(s->hwnd, watched->property("windowTitle").toString().toStdString());
            break;
        default:
            break;
    }
    return false;
}

}  // namespace

WindowHost::WindowHost(QObject* widget, const std::string& className, const std::string& title,
                       Procedure procedure, DWORD style, HWND owner)
    : state_(std::make_shared<State>()) {
    if (!widget || className.empty())
        return;
    WNDCLASS existing;
    // Hosts with the same class name share one registration; a class that already exists is used
    // as it stands.
    if (!GetClassInfo(0, className.c_str(), &existing)) {
        WNDCLASS wc{};
        wc.lpfnWndProc = hostTrampoline;
        wc.lpszClassName = className.c_str();
        RegisterClass(&wc);
    }
    state_->widget = widget;
    std::string text = title;
    if (text.empty())
        text = widget->property("windowTitle").toString().toStdString();
    const QVariant visible = widget->property("visible");
    const QVariant enabled = widget->property("enabled");
    const QVariant minimized = widget->property("minimized");
    // The widget's own state wins over the style bits.
    style &= ~(WS_VISIBLE | WS_DISABLED | WS_MINIMIZE);
    if (enabled.isValid() && !enabled.toBool())
        style |= WS_DISABLED;
    if (minimized.isValid() && minimized.toBool())
        style |= WS_MINIMIZE;
    state_->hwnd = createWindow(0, className.c_str(), text.c_str(), style, 0, 0, 0, 0, owner, 0, 0,
                                nullptr, state_, std::move(procedure));
    if (!state_->hwnd)
        return;
    // Set directly, since going through ShowWindow would call show() on a widget that is already
    // visible.
    if (visible.isValid() && visible.toBool())
        setHostState(state_->hwnd, kFlagVisible, 0);
    // Made last, so title changes during creation are not mirrored back.
    state_->bridge = new Bridge(widget, state_);
}

WindowHost::~WindowHost() {
    if (state_->hwnd)
        DestroyWindow(state_->hwnd);
    // DestroyWindow refuses on a foreign thread and leaves the handle set; where it succeeds,
    // windowGone() has zeroed it.
    if (state_->hwnd)
        dropWindowQuietly(state_->hwnd);  // on another thread than its own
    state_->hwnd = 0;
    if (state_->bridge)
        delete state_->bridge.data();
}

HWND WindowHost::hwnd() const {
    return state_->hwnd;
}
QObject* WindowHost::widget() const {
    return state_->widget.data();
}

}  // namespace pelx::win
