/*
 * Drives sessions from hidden windows: a timer message or a posted wake reaches the window
 * procedure, which looks up the session and ticks it on the window's own thread. The table of
 * windows, guarded by one mutex, holds sessions weakly, so a window does not keep its session
 * alive. The thread that starts a timer must run a message loop.
 */
#include "timerwindow.h"

#include <map>
#include <mutex>
#include <thread>

#include "pelx/win/winapi.h"
#include "session.h"

namespace pelx::vdi {
namespace {

constexpr const char* kClassName = "PelVdiSessionTimer";
// Posted from other threads when a session has something new to do.
constexpr UINT kWakeMessage = WM_USER + 1;

struct Entry {
    std::weak_ptr<Session> session;
    std::thread::id thread;
};

std::mutex g_mutex;
std::map<HWND, Entry> g_windows;

LRESULT timerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER || message == kWakeMessage) {
        std::shared_ptr<Session> s;
        {
            std::lock_guard lk(g_mutex);
            auto it = g_windows.find(hwnd);
            if (it != g_windows.end())
                s = it->second.session.lock();
        }
        // Runs after the lock is released, because a tick that stops its timer takes the same
        // mutex in destroyTimerWindow.
        if (s)
            s->tick();
        return 0;
    }
    if (message == WM_DESTROY) {
        std::lock_guard lk(g_mutex);
        g_windows.erase(hwnd);
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

bool ensureClass() {
    // Looked up each time: the window layer may have been started afresh.
    WNDCLASS existing{};
    if (GetClassInfo(0, kClassName, &existing))
        return true;
    WNDCLASS wc{};
    wc.lpfnWndProc = timerProc;
    wc.lpszClassName = kClassName;
    // If registering fails because another thread has just registered the class, the second lookup
    // still succeeds.
    return RegisterClass(&wc) != 0 || GetClassInfo(0, kClassName, &existing);
}

}  // namespace

HWND createTimerWindow(const std::shared_ptr<Session>& session, unsigned intervalMs) {
    if (!ensureClass())
        return 0;
    const HWND w = CreateWindowEx(0, kClassName, "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
    if (!w)
        return 0;
    {
        std::lock_guard lk(g_mutex);
        g_windows[w] = Entry{session, std::this_thread::get_id()};
    }
    if (!SetTimer(w, 1, intervalMs, nullptr)) {
        destroyTimerWindow(w);
        return 0;
    }
    return w;
}

// Clearing the session first makes messages already queued do nothing. Only the creating thread
// may destroy a window, so other threads post WM_CLOSE, whose default handling destroys it there.
// The lock is released before that, since WM_DESTROY takes it again.
void destroyTimerWindow(HWND w) {
    bool here = false;
    {
        std::lock_guard lk(g_mutex);
        auto it = g_windows.find(w);
        if (it != g_windows.end()) {
            here = it->second.thread == std::this_thread::get_id();
            it->second.session.reset();
        }
    }
    if (here) {
        KillTimer(w, 1);
        DestroyWindow(w);
    } else {
        PostMessage(w, WM_CLOSE, 0, 0);
    }
}

bool Session::startTimer(unsigned intervalMs) {
    stopTimer();
    timerWindow_ = createTimerWindow(shared_from_this(), intervalMs);
    return timerWindow_ != 0;
}

// The returned function holds the window handle and the shared flag, not the session, so it may
// outlive it. One taken before startTimer has no window and does nothing.
std::function<void()> Session::waker() const {
    // One wake waits at a time: a burst of ready rows costs one tick.
    auto pending = wakePending_;
    return [w = timerWindow_, pending] {
        if (w && !pending->exchange(true))
            PostMessage(w, kWakeMessage, 0, 0);
    };
}

// Until the flag is cleared here, further wakes post nothing.
void Session::woken() {
    wakePending_->store(false);
}

void Session::stopTimer() {
    if (!timerWindow_)
        return;
    const HWND w = timerWindow_;
    // Cleared first, so a nested call returns at once.
    timerWindow_ = 0;
    destroyTimerWindow(w);
}

}  // namespace pelx::vdi
