// Messages in one process: queues and filters, quitting, timers, nested pumps,
// other threads, the Qt event loop and registered messages.

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "wintest.h"

using namespace pelx::win;
using namespace pelx::win::testing;

namespace {

class MessagesTest : public WinTest {};

TEST_F(MessagesTest, PeekFiltersByWindowAndRangeAndQuitComesLast) {
    HWND a = makeWindow("Q", "a", nullptr);
    HWND b = makeWindow("Q", "b", nullptr);
    HWND aChild = makeWindow("Q", "", nullptr, WS_CHILD, a);
    // Each message has its own wParam, which tells below which one a filter picked. The peeks with
    // PM_NOREMOVE leave the queue as it is.
    ASSERT_TRUE(PostMessage(a, WM_USER + 1, 1, 0));
    ASSERT_TRUE(PostMessage(b, WM_USER + 2, 2, 0));
    ASSERT_TRUE(PostMessage(aChild, WM_USER + 3, 3, 0));
    ASSERT_TRUE(PostMessage(0, WM_USER + 4, 4, 0));  // a thread message
    PostQuitMessage(9);

    MSG m;
    ASSERT_TRUE(PeekMessage(&m, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 2u);
    // Both 3 and 4 are in the range; the older one is returned.
    ASSERT_TRUE(PeekMessage(&m, 0, WM_USER + 3, WM_USER + 4, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 3u);
    ASSERT_TRUE(PeekMessage(&m, static_cast<HWND>(-1), 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 4u) << "(HWND)-1 selects thread messages";
    ASSERT_TRUE(PeekMessage(&m, a, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(m.hwnd, aChild) << "a window filter takes its children's messages";
    // No timer exists, so nothing in the queue matches and the pending quit comes through. It is
    // not removed and still ends the loop below.
    ASSERT_TRUE(PeekMessage(&m, 0, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_QUIT) << "WM_QUIT passes every range";
    // Posted after the quit, yet still queued and found ahead of it.
    PostMessage(b, WM_USER + 2, 22, 0);
    auto queued = queuedMessages(b, WM_USER + 2, WM_USER + 2);
    ASSERT_EQ(queued.size(), 2u) << "every match, not only the first";
    EXPECT_EQ(queued[1].wParam, 22u);
    // Takes out 2 and 22. With 3 already removed, 1 and 4 remain for the loop.
    PeekMessage(&m, b, WM_USER + 2, WM_USER + 2, PM_REMOVE);
    PeekMessage(&m, b, WM_USER + 2, WM_USER + 2, PM_REMOVE);

    std::vector<WPARAM> order;
    // GetMessage returns 0 for WM_QUIT, which ends the loop and leaves the quit in m with the exit
    // code as its wParam.
    while (GetMessage(&m, 0, 0, 0))
        order.push_back(m.wParam);
    EXPECT_EQ(order, (std::vector<WPARAM>{1, 4}));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 9u);
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE)) << "the quit is taken once";
    // An error is -1 and not 0, so a loop that only tests for nonzero would go on after it.
    EXPECT_EQ(GetMessage(&m, 12345, 0, 0), -1) << "not a window of this thread";
}

TEST_F(MessagesTest, RefusalsAndFullQueue) {
    HWND w = makeWindow("Full", "", nullptr);
    COPYDATASTRUCT cds{1, 0, nullptr};
    // A posted message is handled after the call returns, when the block lParam points to may be
    // gone, so WM_COPYDATA can only be sent.
    EXPECT_FALSE(PostMessage(w, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)));
    EXPECT_FALSE(PostMessage(0x12345, WM_USER, 0, 0)) << "no such window";
    int posted = 0;
    // The bound of 20000 ends the loop should the queue never fill. Nothing is pumped here, so the
    // count of successful posts is the queue's capacity.
    while (PostMessage(w, WM_USER, 0, 0) && posted < 20000)
        ++posted;
    EXPECT_EQ(posted, 10000);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_TRUE(PostMessage(w, WM_USER, 0, 0)) << "room again";
}

TEST_F(MessagesTest, TimersRunSideBySideAndStopByIdentifier) {
    std::vector<WPARAM> ticks;
    Handler h = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_TIMER)
            ticks.push_back(wp);
        return DefWindowProc(w, m, wp, lp);
    };
    HWND w = makeWindow("Timed", "", &h);
    // For a timer that belongs to a window, SetTimer returns the identifier it was given.
    ASSERT_EQ(SetTimer(w, 150, 20, nullptr), 150u);
    ASSERT_EQ(SetTimer(w, 151, 30, nullptr), 151u);
    auto count = [&](WPARAM id) { return std::count(ticks.begin(), ticks.end(), id); };
    ASSERT_TRUE(pumpFor([&] { return count(150) >= 3 && count(151) >= 3; }));

    EXPECT_TRUE(KillTimer(w, 150));
    EXPECT_FALSE(KillTimer(w, 150));
    // Cleared after the kill, so a 150 found later is a stray one. Three ticks of 151 take about
    // 90 ms, in which a surviving 150 would have come due four times.
    ticks.clear();
    ASSERT_TRUE(pumpFor([&] { return count(151) >= 3; }));
    EXPECT_EQ(count(150), 0);

    EXPECT_TRUE(KillTimer(w, 151));
    ticks.clear();
    // A new timer on another window shows time passing while 150 and 151 stay quiet.
    int other = 0;
    Handler oh = [&](HWND ow, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_TIMER)
            ++other;
        return DefWindowProc(ow, m, wp, lp);
    };
    HWND o = makeWindow("Timed", "", &oh);
    // Identifiers count per window: this 150 has nothing to do with the one killed on w.
    SetTimer(o, 150, 10, nullptr);
    // Five ticks of 10 ms are about 50 ms, longer than either killed timer's period.
    ASSERT_TRUE(pumpFor([&] { return other >= 5; }));
    EXPECT_TRUE(ticks.empty());
    EXPECT_EQ(SetTimer(12345, 1, 10, nullptr), 0u) << "no such window";
    DestroyWindow(o);
    EXPECT_FALSE(KillTimer(o, 150)) << "went with its window";
}

TEST_F(MessagesTest, PostedMessagesWaitForTimersToComeLast) {
    std::vector<UINT> seen;
    Handler h = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_TIMER || m == WM_USER)
            seen.push_back(m);
        return DefWindowProc(w, m, wp, lp);
    };
    HWND w = makeWindow("Prio", "", &h);
    SetTimer(w, 1, 10, nullptr);
    // Nothing is pumped during the sleep, so the timer falls due before the post. That WM_USER
    // still comes first is then a matter of priority and not of arrival.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the timer is due now
    PostMessage(w, WM_USER, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE | PM_NOYIELD));
    EXPECT_EQ(m.message, WM_USER);
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE | PM_NOYIELD));
    EXPECT_EQ(m.message, WM_TIMER);
    // The sleep covered about three periods of 10 ms, but the missed ones do not pile up into more
    // messages.
    EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE | PM_NOYIELD)) << "one WM_TIMER per due time";
}

TEST_F(MessagesTest, NestedPumpsDispatchReentrantly) {
    std::vector<std::string> log;
    HWND w = 0;
    Handler h = [&](HWND hw, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        switch (m) {
            case WM_USER + 1: {
                // Three pumps end up on the stack: the test's, the pumpUntil below, and the
                // pumpPending inside WM_USER + 2. Each handler logs its end only after the deeper
                // pump has returned, which gives the order checked at the end.
                log.push_back("outer begins");
                PostMessage(hw, WM_USER + 2, 0, 0);
                bool inner = false;
                // A wait inside a window procedure, like a progress callback's.
                EXPECT_EQ(pumpUntil([&] { return inner = log.back() == "inner ends"; },
                                    std::chrono::seconds(20)),
                          PumpResult::Done);
                log.push_back("outer ends");
                return 0;
            }
            case WM_USER + 2:
                log.push_back("middle begins");
                PostMessage(hw, WM_USER + 3, 0, 0);
                // Dispatches WM_USER + 3 before this handler goes on, so the innermost entry comes
                // before "inner ends".
                pumpPending();
                log.push_back("inner ends");
                return 0;
            case WM_USER + 3:
                // A send to a window of the same thread calls its procedure directly, without the
                // queue, and returns its 4.
                log.push_back("innermost " + std::to_string(SendMessage(hw, WM_USER + 4, 0, 0)));
                return 0;
            case WM_USER + 4:
                return 4;
        }
        return DefWindowProc(hw, m, wp, lp);
    };
    w = makeWindow("Nest", "", &h);
    PostMessage(w, WM_USER + 1, 0, 0);
    ASSERT_TRUE(pumpFor([&] { return !log.empty() && log.back() == "outer ends"; }));
    EXPECT_EQ(log, (std::vector<std::string>{"outer begins", "middle begins", "innermost 4",
                                             "inner ends", "outer ends"}));
}

TEST_F(MessagesTest, AQtModalLoopInsideAPumpedMessageStillDelivers) {
    bool inner = false;
    Handler h = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_USER + 1) {
            // What a modal dialog does: a Qt loop of its own.
            QEventLoop modal;
            // A guard: if the message is never delivered, the loop ends with 1 after 20 seconds
            // and the check on exec fails instead of hanging.
            QTimer limit;
            QObject::connect(&limit, &QTimer::timeout, &modal, [&] { modal.exit(1); });
            limit.start(20000);
            // The pointer may travel in wParam because sender and receiver share a process and
            // `modal` stays on the stack until exec returns. While exec runs, the outer pump is
            // stuck below it, so only Qt's loop can deliver this message.
            PostMessage(w, WM_USER + 2, reinterpret_cast<WPARAM>(&modal), 0);
            EXPECT_EQ(modal.exec(), 0);
            return 0;
        }
        if (m == WM_USER + 2) {
            inner = true;
            reinterpret_cast<QEventLoop*>(wp)->exit(0);
        }
        return DefWindowProc(w, m, wp, lp);
    };
    HWND w = makeWindow("Modal", "", &h);
    PostMessage(w, WM_USER + 1, 0, 0);
    ASSERT_TRUE(pumpFor([&] { return inner; }));
}

TEST_F(MessagesTest, QuitInsideAPumpEndsItAndStaysForTheOuterLoop) {
    Handler h = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_USER)
            PostQuitMessage(5);
        return DefWindowProc(w, m, wp, lp);
    };
    HWND w = makeWindow("Quit", "", &h);
    PostMessage(w, WM_USER, 0, 0);
    // The condition can never hold, so only the quit ends this pump before its 20 seconds are
    // over. pumpUntil reports the quit without using it up, and GetMessage below still gets it
    // with its code 5.
    EXPECT_EQ(pumpUntil([] { return false; }, std::chrono::seconds(20)), PumpResult::Quit);
    MSG m;
    EXPECT_EQ(GetMessage(&m, 0, 0, 0), FALSE);
    EXPECT_EQ(m.wParam, 5u);
}

TEST_F(MessagesTest, MessageFilterSeesMessagesFirst) {
    int dispatched = 0, filtered = 0;
    Handler h = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m >= WM_USER)
            ++dispatched;
        return DefWindowProc(w, m, wp, lp);
    };
    HWND w = makeWindow("Filter", "", &h);
    // Returning true swallows the message before it is dispatched. The counter is raised only for
    // WM_USER + 1, as && skips it otherwise, and is nonzero by then, so the result is true.
    setMessageFilter([&](MSG& m) { return m.message == WM_USER + 1 && ++filtered; });
    PostMessage(w, WM_USER + 1, 0, 0);
    PostMessage(w, WM_USER + 2, 0, 0);
    pumpPending();
    EXPECT_EQ(filtered, 1);
    EXPECT_EQ(dispatched, 1);
    // The filter refers to local variables and must be gone before they are.
    setMessageFilter(nullptr);
}

// A window on a thread of its own, running the classic GetMessage loop.
struct WorkerWindow {
    std::thread thread;
    std::atomic<HWND> hwnd{0};
    Handler handler;
    explicit WorkerWindow(Handler h) : handler(std::move(h)) {
        // Started in the constructor's body and not in the member list: `thread` is declared
        // first, but the new thread uses hwnd and handler, which have to be initialised by then.
        thread = std::thread([this] {
            // Created on the worker because a window's messages go to the thread that made it. The
            // handler therefore runs there too, and data it shares with the test needs care.
            hwnd = makeWindow("Worker", "worker", &handler);
            MSG m;
            // Testing for > 0 ends the loop on an error (-1) as well as on WM_QUIT (0).
            while (GetMessage(&m, 0, 0, 0) > 0)
                DispatchMessage(&m);
        });
        // Users of this type can rely on a valid handle as soon as the constructor returns.
        while (!hwnd)
            std::this_thread::yield();
    }
    ~WorkerWindow() {
        // WM_CLOSE leads through DefWindowProc to WM_DESTROY, where the handler has to call
        // PostQuitMessage. A handler that does not would leave the loop running and join waiting
        // forever.
        PostMessage(hwnd, WM_CLOSE, 0, 0);
        thread.join();
    }
};

TEST_F(MessagesTest, SendingBetweenThreadsBothWaysAtOnce) {
    // Captured by reference and still 0 here; it is set before the first WM_USER + 1 is sent,
    // which is the only message that makes the worker read it.
    HWND mainWindow = 0;
    WorkerWindow worker([&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        // The main thread is itself waiting in SendMessage at this moment and must serve this call
        // meanwhile, or both would wait for each other. For wp = 3 it answers 30, and the worker
        // returns 31.
        if (m == WM_USER + 1)
            return SendMessage(mainWindow, WM_USER + 2, wp, 0) + 1;  // calls back
        if (m == WM_DESTROY)
            PostQuitMessage(0);
        return DefWindowProc(w, m, wp, lp);
    });
    Handler mainHandler = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_USER + 2)
            return static_cast<LRESULT>(wp) * 10;
        return DefWindowProc(w, m, wp, lp);
    };
    mainWindow = makeWindow("Main", "", &mainHandler);
    for (WPARAM i = 1; i <= 50; ++i)
        EXPECT_EQ(SendMessage(worker.hwnd, WM_USER + 1, i, 0), LRESULT(i * 10 + 1));

    char title[16];
    EXPECT_EQ(GetWindowText(worker.hwnd, title, sizeof title), 6);
    // ShowWindow returns whether the window was visible before, hence FALSE for a window shown for
    // the first time.
    EXPECT_TRUE(ShowWindow(worker.hwnd, SW_SHOW) == FALSE && IsWindowVisible(worker.hwnd));
    ULONG_PTR result = 0;
    EXPECT_FALSE(DestroyWindow(worker.hwnd)) << "only its own thread destroys it";
    EXPECT_TRUE(SendMessageTimeout(worker.hwnd, WM_USER + 1, 3, 0, SMTO_NORMAL, 5000, &result));
    EXPECT_EQ(result, 31u);
}

TEST_F(MessagesTest, TheQtEventLoopDeliversAndQuits) {
    std::vector<UINT> seen;
    Handler h = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_USER || m == WM_TIMER)
            seen.push_back(m);
        if (m == WM_TIMER) {
            // Stopped at its first tick, so exactly one WM_TIMER is recorded.
            KillTimer(w, wp);
            PostQuitMessage(3);
        }
        return DefWindowProc(w, m, wp, lp);
    };
    HWND w = makeWindow("QtLoop", "", &h);
    PostMessage(w, WM_USER, 0, 0);
    SetTimer(w, 100, 20, nullptr);
    QTimer limit;
    limit.setSingleShot(true);
    // If the quit never reaches Qt's loop, it ends with -1 after 20 seconds and the check for 3
    // fails.
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    limit.start(20000);
    EXPECT_EQ(QCoreApplication::exec(), 3) << "WM_QUIT ends the program's Qt loop with its code";
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER, WM_TIMER}));
    MSG m;
    EXPECT_EQ(GetMessage(&m, 0, 0, 0), FALSE) << "and is still there for a GetMessage loop";
}

TEST_F(MessagesTest, WhatAFilteredPumpLeavesGoesToTheQtLoop) {
    std::vector<UINT> seen;
    Handler h = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m >= WM_USER || m == WM_TIMER)
            seen.push_back(m);
        if (m == WM_TIMER)
            KillTimer(w, wp);
        return DefWindowProc(w, m, wp, lp);
    };
    HWND w = makeWindow("Leftover", "", &h);
    SetTimer(w, 1, 10, nullptr);
    PostMessage(w, WM_USER + 1, 0, 0);
    // The awaited message comes later, so the pump waits, and the timer falls
    // due, while the first message and the timer are filtered out.
    std::thread later([w] {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        PostMessage(w, WM_USER + 2, 0, 0);
    });
    MSG m;
    // Takes only WM_USER + 2, and m is never dispatched, so the handler does not see it and `seen`
    // stays empty until Qt's loop runs.
    ASSERT_EQ(GetMessage(&m, w, WM_USER + 2, WM_USER + 2), TRUE);
    later.join();
    EXPECT_EQ(m.message, WM_USER + 2);
    // Plain Qt event processing, as a running Qt loop does it.
    for (int i = 0; i < 2000 && seen.size() < 2; ++i) {
        // WM_USER + 1 arrived before this loop began and nothing new is posted to wake it, so the
        // filtered pump must have left word that messages are waiting.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 1, WM_TIMER}));
}

TEST_F(MessagesTest, RegisteredMessagesShareNumbers) {
    const UINT paste = RegisterWindowMessage("PELDoPasteMsg");
    const UINT esc = RegisterWindowMessage("PELEscMsg");
    EXPECT_GE(paste, WM_REGISTERED_FIRST);
    EXPECT_LE(paste, WM_REGISTERED_LAST);
    EXPECT_NE(paste, esc);
    // Names are compared without regard to case.
    EXPECT_EQ(RegisterWindowMessage("peldopastemsg"), paste);
    // An empty name and one with a line break are refused with 0, which lies outside the
    // registered range.
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
    EXPECT_EQ(RegisterWindowMessage("two\nlines"), 0u);
    // Another process of the session reads the same list: a fresh start of
    // this process's layer stands in for it.
    resetSession();
    // Asked for in the opposite order from before: numbers handed out afresh by order of request
    // would come out swapped.
    EXPECT_EQ(RegisterWindowMessage("PELEscMsg"), esc);
    EXPECT_EQ(RegisterWindowMessage("PELDoPasteMsg"), paste);
}

TEST_F(MessagesTest, ReplyMessageLetsTheSenderGoEarly) {
    std::atomic<bool> release{false};
    WorkerWindow worker([&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_USER) {
            EXPECT_TRUE(InSendMessage());
            ReplyMessage(42);
            // Holds the handler inside the message until the test has its answer. `release` is set
            // only after SendMessage returns, so the test gets past that call only if ReplyMessage
            // really lets the sender go.
            while (!release)
                std::this_thread::yield();  // the sender has its answer already
            return 7;                       // too late to count
        }
        if (m == WM_DESTROY)
            PostQuitMessage(0);
        return DefWindowProc(w, m, wp, lp);
    });
    EXPECT_EQ(SendMessage(worker.hwnd, WM_USER, 0, 0), 42);
    // Has to come before the worker's destructor, whose join waits for the handler to return.
    release = true;
    // InSendMessage speaks for the calling thread, and this one is not handling a sent message.
    EXPECT_FALSE(InSendMessage());
}

}  // namespace
