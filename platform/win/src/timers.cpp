// Timers per window and identifier, delivered as WM_TIMER.

#include <algorithm>

#include "core.h"

using namespace pelx::win::detail;

namespace {
// Requests are clamped into this range: 0 or 5 ms becomes 10 ms.
constexpr UINT kMinimumInterval = 10;
constexpr UINT kMaximumInterval = 0x7FFFFFFF;
}  // namespace

uintptr_t SetTimer(HWND hwnd, uintptr_t idEvent, UINT elapseMs, TIMERPROC proc) {
    auto q = currentQueue();
    if (hwnd != 0) {
        auto w = localWindow(hwnd);
        if (!w || w->queue != q)
            return 0;  // only the window's own thread may time it
    }
    const UINT interval = std::clamp(elapseMs, kMinimumInterval, kMaximumInterval);
    const auto due = Clock::now() + std::chrono::milliseconds(interval);
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == idEvent; });
    // Setting an existing timer again restarts it in place with the new interval and procedure; no
    // second entry is made.
    if (it != q->timers.end()) {
        it->interval = interval;
        it->proc = proc;
        it->due = due;
    } else {
        if (hwnd == 0) {
            // A thread timer gets an identifier of its own.
            do {
                // Identifiers still used by a thread timer are skipped. When the counter wraps to
                // 0 it starts again at 0x7F000001, so 0 is not handed out after a wrap.
                idEvent = q->nextThreadTimer++;
                if (q->nextThreadTimer == 0)
                    q->nextThreadTimer = 0x7F000001;
            } while (std::any_of(q->timers.begin(), q->timers.end(),
                                 [&](const Timer& t) { return t.hwnd == 0 && t.id == idEvent; }));
        }
        q->timers.push_back(Timer{hwnd, idEvent, interval, proc, due});
    }
    qtLoopAvailable(*q);  // the Qt loop must learn of the timer
    rearmTimers(*q);
    // 0 means failure to the caller, so a window timer with identifier 0 reports 1. It is still
    // stored under 0, and KillTimer needs 0 to find it.
    return idEvent != 0 ? idEvent : 1;
}

// Searches only the calling thread's queue, so a timer set by another thread gives FALSE.
BOOL KillTimer(HWND hwnd, uintptr_t idEvent) {
    auto q = currentQueue();
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == idEvent; });
    if (it == q->timers.end())
        return FALSE;
    q->timers.erase(it);
    rearmTimers(*q);
    return TRUE;
}
