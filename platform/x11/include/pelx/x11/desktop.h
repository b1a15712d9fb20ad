#pragma once
// The user's X11 desktop seen from outside the programs on it: the window
// manager's list of top-level windows (EWMH) and their properties, the
// active window, synthetic key presses (XTest) and dropping a file on a
// window (XDND, as the drag source). Every call is safe on windows that
// vanish meanwhile: X errors are caught, never fatal.

#include <sys/types.h>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pelx::x11 {

using XWin = uint32_t;  // an X window id; 0 is none

class Desktop {
public:
    // The display named by DISPLAY; null when there is none.
    static std::unique_ptr<Desktop> open();
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    int fd() const;  // the connection's descriptor, for a read notifier
    XWin root() const;

    // Top-level windows in the window manager's order (_NET_CLIENT_LIST).
    std::vector<XWin> clientList();
    bool exists(XWin w);
    std::string title(XWin w);        // _NET_WM_NAME, else WM_NAME
    pid_t processId(XWin w);          // _NET_WM_PID, 0 when unknown
    XWin transientFor(XWin w);        // WM_TRANSIENT_FOR, 0 when none
    std::string windowClass(XWin w);  // WM_CLASS class part
    bool isVisible(XWin w);           // mapped or iconic (a minimised window counts)
    bool isMinimised(XWin w);
    // A window counts as disabled while a modal window is transient for it
    // (the program shows a modal dialog over it).
    bool isDisabled(XWin w);
    XWin modalChild(XWin w);
    QRect frameRect(XWin w);  // root coordinates
    std::vector<XWin> children(XWin w);
    std::vector<XWin> descendants(XWin w);  // depth first, in stacking order
    bool acceptsDrops(XWin w);              // carries XdndAware
    // The best _NET_WM_ICON image for `size` pixels; null when it has none.
    QImage icon(XWin w, int size);

    XWin activeWindow();
    // Asks the window manager to raise and focus the window (restoring it
    // when minimised) and waits until it is active. false on time-out.
    bool activate(XWin w, std::chrono::milliseconds timeout);

    bool hasXTest();
    bool isKeyDown(const char* keysymName);
    // Presses the keys in order and releases them in reverse (XTest):
    // {"Control_L", "v"} is Ctrl+V. false when XTest is missing.
    bool pressKeys(const std::vector<const char*>& keysymNames);
    // Holds or releases one key (tests).
    bool setKey(const char* keysymName, bool down);

    enum class DropResult { Finished, Refused, NoAnswer, Failed };
    // Drops `uri` (text/uri-list) on `target` at `rootPoint` as a drag
    // source would, and serves the data until the target reports the drop
    // finished. `pump` is called while waiting (the caller's own events).
    DropResult dropUri(XWin target, const std::string& uri, QPoint rootPoint,
                       std::chrono::milliseconds timeout, const std::function<void()>& pump = {});

    // Root-window property changes: selects them and reports whether one of
    // _NET_CLIENT_LIST arrived since the last call (reads what is queued).
    void watchClientList();
    bool clientListChanged();

    struct Impl;

private:
    explicit Desktop(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d_;
};

}  // namespace pelx::x11
