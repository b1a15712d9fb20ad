// Waits that keep the thread's windows alive.

#include "core.h"

using namespace pelx::win::detail;

namespace pelx::win {

namespace {

enum class Drain { Empty, Done, Quit };

// Takes and dispatches everything waiting. The pump counts as running only
// while it takes messages: inside a dispatched procedure a Qt loop (a modal
// dialog) delivers messages again, as a nested loop did in the original.
Drain drain(ThreadQueue& q, const std::function<bool()>* done, uint64_t* seen) {
    MSG msg;
    for (;;) {
        {
            DepthGuard depth(q);
            processSends(q);
            if (!takeMessage(q, &msg, 0, 0, 0, true, seen))
                return Drain::Empty;
        }
        if (msg.message == WM_QUIT && msg.hwnd == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop outside
            return Drain::Quit;
        }
        if (!(q.filter && q.filter(msg)))
            DispatchMessage(&msg);
        if (done && (*done)())
            return Drain::Done;
    }
}

void qtEvents(ThreadQueue& q) {
    DepthGuard depth(q);
    processQtEvents(q);
}

}  // namespace

PumpResult pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                     std::chrono::milliseconds poll) {
    auto q = currentQueue();
    const bool limited = timeout.count() >= 0;
    const auto deadline = Clock::now() + timeout;
    if (poll.count() <= 0)
        poll = std::chrono::milliseconds(1);
    for (;;) {
        if (done && done())
            return PumpResult::Done;
        qtEvents(*q);
        uint64_t seen = 0;
        switch (drain(*q, &done, &seen)) {
            case Drain::Done:
                return PumpResult::Done;
            case Drain::Quit:
                return PumpResult::Quit;
            case Drain::Empty:
                break;
        }
        if (done && done())
            return PumpResult::Done;
        const auto now = Clock::now();
        if (limited && now >= deadline)
            return PumpResult::TimedOut;
        auto until = now + poll;
        if (limited && deadline < until)
            until = deadline;
        DepthGuard depth(*q);
        waitForWork(*q, seen, until);
    }
}

bool pumpPending() {
    auto q = currentQueue();
    qtEvents(*q);
    return drain(*q, nullptr, nullptr) != Drain::Quit;
}

std::vector<MSG> queuedMessages(HWND hwnd, UINT filterMin, UINT filterMax) {
    auto q = currentQueue();
    return detail::queuedMatching(*q, hwnd, filterMin, filterMax);
}

void setMessageFilter(MessageFilter filter) {
    currentQueue()->filter = std::move(filter);
}

}  // namespace pelx::win
