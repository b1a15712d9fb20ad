/*
 * Tests PostMessageOnce on live queues of the window layer: which halves of a waiting message make
 * it count as the same, what a destroyed window gives, and what a full queue does. The fixture
 * registers a window class whose procedure counts dispatched messages, opens one window per test
 * and counts what waits by draining the queue. A test therefore posts first, calls PostMessageOnce
 * next and drains last. The final test adds a second thread that owns a full queue and dispatches
 * nothing, with a mutex and condition variable to keep the two in step.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "pelx/testing/isolatedtest.h"
#include "pelx/testing/printcase.h"
#include "pelx/utils/postonce.h"
#include "pelx/win/pump.h"

namespace {

constexpr UINT kMsg = WM_USER + 77;

LRESULT countingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Atomic because windows of this class are also created on a second thread. The counter is shared
// by all tests of the process, so SetUp sets it back to zero.
std::atomic<int> dispatched{0};

LRESULT countingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // System messages lie below WM_USER and pass uncounted, so creating or destroying a window
    // does not raise the figure.
    if (message >= WM_USER)
        ++dispatched;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class PostOnceTest : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        pelx::win::resetSession();
        WNDCLASS wc{};
        wc.lpfnWndProc = countingProc;
        wc.lpszClassName = "PostOnceTest";
        RegisterClass(&wc);
        window = CreateWindowEx(0, "PostOnceTest", "", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
        ASSERT_NE(window, 0u);
        dispatched = 0;
    }
    void TearDown() override {
        pelx::win::resetSession();
        IsolatedTest::TearDown();
    }
    // Counting empties the queue of kMsg, so a second call gives 0. Other messages, such as kMsg +
    // 1, stay where they are.
    int queued() {
        int n = 0;
        MSG m;
        while (PeekMessage(&m, window, kMsg, kMsg, PM_REMOVE | PM_NOYIELD))
            ++n;
        return n;
    }
    HWND window = 0;
};

// The waiting message has the halves 2 and 1 in wParam (high, low) and 4 and 3 in lParam. A case
// with 0x00990001 and PMO_WPARAM_LOW shares the low 1, so one message remains; 0x00020009 differs
// there and makes two.
struct MatchCase {
    const char* name;
    UINT flags;
    WPARAM wParam;
    LPARAM lParam;
    int expectedInQueue;  // 1: counted as already queued, 2: posted again
};
using pelx::testing::PrintTo;

class PostOnceMatchTest : public PostOnceTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(PostOnceMatchTest, SelectedHalvesDecide) {
    const auto& c = GetParam();
    ASSERT_TRUE(PostMessage(window, kMsg, 0x00020001, 0x00040003));
    // PMO_POSTED comes back whether the message was added or found waiting, so the queue count has
    // to tell the two apart.
    EXPECT_EQ(PostMessageOnce(window, kMsg, c.wParam, c.lParam, 100, c.flags), PMO_POSTED);
    EXPECT_EQ(queued(), c.expectedInQueue);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, PostOnceMatchTest,
    ::testing::Values(MatchCase{"NoMatching", 0, 0x00020001, 0x00040003, 2},
                      MatchCase{"AnyOfTheMessage", PMO_MATCH, 9, 9, 1},
                      MatchCase{"WParamLowSame", PMO_WPARAM_LOW, 0x00990001, 9, 1},
                      MatchCase{"WParamLowDiffers", PMO_WPARAM_LOW, 0x00020009, 0x00040003, 2},
                      MatchCase{"WParamHighSame", PMO_WPARAM_HIGH, 0x00029999, 9, 1},
                      MatchCase{"WParamHighDiffers", PMO_WPARAM_HIGH, 0x00090001, 0x00040003, 2},
                      MatchCase{"LParamLowSame", PMO_LPARAM_LOW, 9, 0x00990003, 1},
                      MatchCase{"LParamLowDiffers", PMO_LPARAM_LOW, 0x00020001, 0x00040009, 2},
                      MatchCase{"LParamHighSame", PMO_LPARAM_HIGH, 9, 0x00049999, 1},
                      MatchCase{"LParamHighDiffers", PMO_LPARAM_HIGH, 0x00020001, 0x00090003, 2},
                      MatchCase{"AllHalvesSame", 0x1F, 0x00020001, 0x00040003, 1},
                      MatchCase{"AllHalvesOneDiffers", 0x1F, 0x00020001, 0x00050003, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PostOnceTest, OtherMessagesAndWindowsDoNotCount) {
    const HWND other = CreateWindowEx(0, "PostOnceTest", "", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
    ASSERT_TRUE(PostMessage(other, kMsg, 1, 1));
    ASSERT_TRUE(PostMessage(window, kMsg + 1, 1, 1));
    // All the halves agree with both waiting messages, so only the other window and the other
    // message number can prevent a match.
    EXPECT_EQ(PostMessageOnce(window, kMsg, 1, 1, 100, 0x1F), PMO_POSTED);
    EXPECT_EQ(queued(), 1);
}

TEST_F(PostOnceTest, AMatchFurtherBackInTheQueueCounts) {
    ASSERT_TRUE(PostMessage(window, kMsg, 1, 0));
    ASSERT_TRUE(PostMessage(window, kMsg, 2, 0));
    // The message at the front has a low half of 1; the match with 2 is second, so looking at the
    // front alone would leave three messages.
    EXPECT_EQ(PostMessageOnce(window, kMsg, 2, 0, 100, PMO_WPARAM_LOW), PMO_POSTED);
    EXPECT_EQ(queued(), 2);
}

TEST_F(PostOnceTest, AGoneWindowGivesMinusTwo) {
    DestroyWindow(window);
    EXPECT_EQ(PostMessageOnce(window, kMsg, 0, 0, 100, 0), PMO_NO_WINDOW);
}

TEST_F(PostOnceTest, AFullQueueOfOurOwnIsDispatchedUntilThePostGoesIn) {
    // Posts until the queue refuses one, whatever its limit is.
    while (PostMessage(window, kMsg + 1, 0, 0)) {
    }
    EXPECT_EQ(PostMessageOnce(window, kMsg, 5, 5, 5000, 0), PMO_POSTED);
    EXPECT_GT(dispatched.load(), 0);
    // Fillers that still wait carry kMsg + 1 and fall outside the filter of queued().
    EXPECT_EQ(queued(), 1);
}

TEST_F(PostOnceTest, AFullQueueOfAnotherThreadTimesOut) {
    std::mutex m;
    std::condition_variable cv;
    HWND busy = 0;
    bool release = false;
    std::thread owner([&] {
        const HWND w = CreateWindowEx(0, "PostOnceTest", "", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
        while (PostMessage(w, kMsg, 0, 0)) {
        }
        std::unique_lock lock(m);
        // The handle is published after the queue is full, so the main thread cannot post while
        // there is still room.
        busy = w;
        cv.notify_all();
        // The owner sleeps here without dispatching, which keeps its queue full. It also destroys
        // the window itself, since a window belongs to the thread that created it.
        cv.wait(lock, [&] { return release; });
        DestroyWindow(w);
    });
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return busy != 0; });
    }
    EXPECT_EQ(PostMessageOnce(busy, kMsg + 2, 0, 0, 50, 0), PMO_TIMEOUT);
    {
        std::lock_guard lock(m);
        // Set under the mutex: otherwise the change could fall between the owner's check and its
        // sleep, and the wake-up would be lost.
        release = true;
    }
    cv.notify_all();
    owner.join();
}

}  // namespace
