/*
 * Turns changes in the desktop's list of client windows into messages posted to a listening
 * window. Each listener has one Monitor in a static map keyed by its handle. A socket notifier and
 * a timer both lead to check(), which compares the fresh list with the last one and posts the
 * differences. The map has no lock, so install and uninstall belong on one thread.
 */
#include "pelxsm03.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "pelx/win/winapi.h"
#include "pelx/x11/desktop.h"

namespace {

// One watcher per installed window.
class Monitor {
public:
    Monitor(HWND list, std::unique_ptr<pelx::x11::Desktop> desktop)
        : list_(list), desktop_(std::move(desktop)) {
        // Watching starts before the first list is read, so a change between the two steps is
        // still noticed. Windows already open go into known_ and are not announced.
        desktop_->watchClientList();
        known_ = desktop_->clientList();
        notifier_ = std::make_unique<QSocketNotifier>(desktop_->fd(), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { check(); });
        // Events read from the socket by other requests wait in Xlib's queue
        // without waking the notifier: look now and then as well.
        timer_.setInterval(250);
        QObject::connect(&timer_, &QTimer::timeout, [this] { check(); });
        timer_.start();
    }

private:
    void check() {
        if (!desktop_->clientListChanged())
            return;
        std::vector<pelx::x11::XWin> now = desktop_->clientList();
        // With known_ at {5, 7} and now at {7, 9}, window 5 is posted as destroyed first, then 9
        // as created; 7 causes nothing.
        for (auto w : known_)
            if (std::find(now.begin(), now.end(), w) == now.end())
                PostMessage(list_, SYSMON_WINDOW_DESTROYED, w, 0);
        for (auto w : now)
            if (std::find(known_.begin(), known_.end(), w) == known_.end())
                PostMessage(list_, SYSMON_WINDOW_CREATED, w, desktop_->processId(w));
        known_ = std::move(now);
    }

    HWND list_;
    // Declared before the notifier and the timer, and therefore destroyed after them: the notifier
    // must not outlive the connection whose descriptor it watches.
    std::unique_ptr<pelx::x11::Desktop> desktop_;
    std::vector<pelx::x11::XWin> known_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer timer_;
};

std::map<HWND, std::unique_ptr<Monitor>>& monitors() {
    static std::map<HWND, std::unique_ptr<Monitor>> m;
    return m;
}

}  // namespace

extern "C" {

BOOL InstallSysMonHook(HWND listWindow) {
    if (!listWindow)
        return FALSE;
    auto desktop = pelx::x11::Desktop::open();
    if (!desktop)
        return FALSE;
    // A second install for the same window replaces its monitor, so messages are not doubled; the
    // new one starts from the current list.
    monitors()[listWindow] = std::make_unique<Monitor>(listWindow, std::move(desktop));
    return TRUE;
}

// Destroying the monitor stops its timer and notifier. A window that was never installed is
// ignored.
void UninstallSysMonHook(HWND listWindow) {
    monitors().erase(listWindow);
}

}  // extern "C"
