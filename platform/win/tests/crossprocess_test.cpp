// Messages between programs, with win_peer helper processes.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <thread>
#include <vector>

#include "../src/core.h"
#include "../src/windowtable.h"
#include "peer.h"
#include "peerprotocol.h"
#include "wintest.h"

using namespace pelx::win;
using namespace pelx::win::testing;

namespace {

constexpr long kFlood = 5000;

// Nanoseconds the threads of a process have run on a CPU so far.
uint64_t cpuTimeOf(pid_t pid) {
    uint64_t total = 0;
    std::error_code ec;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
        std::ifstream in(task.path() / "schedstat");
        uint64_t ns = 0;
        if (in >> ns)
            total += ns;
    }
    return total;
}

// The test's own window: counts in-order kPeerSeq per sender, answers pings,
// keeps what WM_COPYDATA brought.
class CrossProcessTest : public WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        handler_ = [this](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            switch (m) {
                case kPeerReady:
                    ready_ = static_cast<HWND>(wp);
                    return 0;
                case kPeerSeq: {
                    long& next = next_[static_cast<HWND>(lp)];
                    if (next >= 0)
                        next = static_cast<long>(wp) == next ? next + 1 : -1;
                    return 0;
                }
                case kPeerPing:
                    return lp * 2;
                case WM_COPYDATA: {
                    auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
                    copySender_ = static_cast<HWND>(wp);
                    copyId_ = cds->dwData;
                    copied_.assign(static_cast<const uint8_t*>(cds->lpData),
                                   static_cast<const uint8_t*>(cds->lpData) + cds->cbData);
                    return 1;
                }
            }
            return DefWindowProc(w, m, wp, lp);
        };
        self_ = makeWindow("CrossTest", "test", &handler_);
        ASSERT_NE(self_, 0u);
    }

    std::unique_ptr<Peer> start(const std::string& title, bool qtLoop = false) {
        return std::make_unique<Peer>(self_, "PeerClass", title, qtLoop, ready_);
    }
    long receivedFrom(HWND sender) { return next_.count(sender) ? next_[sender] : 0; }
    // Asks a peer how many messages of `sender` it has seen in order, until
    // `expected` or a failure.
    bool peerSaw(HWND peer, HWND sender, long expected) {
        return pumpFor([&] {
                   const LRESULT n = SendMessage(peer, kPeerReport, sender, 0);
                   return n == expected || n < 0;
               }) &&
               SendMessage(peer, kPeerReport, sender, 0) == expected;
    }

    Handler handler_;
    HWND self_ = 0;
    HWND ready_ = 0;
    std::map<HWND, long> next_;
    HWND copySender_ = 0;
    ULONG_PTR copyId_ = 0;
    std::vector<uint8_t> copied_;
};

TEST_F(CrossProcessTest, TwoProcessesPostThousandsBothWaysInOrder) {
    auto a = start("A");
    ASSERT_NE(a->hwnd(), 0u);
    ASSERT_TRUE(PostMessage(a->hwnd(), kPeerFlood, self_, kFlood));
    for (long i = 0; i < kFlood; ++i)
        ASSERT_TRUE(
            PostMessage(a->hwnd(), kPeerSeq, static_cast<WPARAM>(i), static_cast<LPARAM>(self_)));
    ASSERT_TRUE(
        pumpFor([&] { return receivedFrom(a->hwnd()) == kFlood || receivedFrom(a->hwnd()) < 0; }));
    EXPECT_EQ(receivedFrom(a->hwnd()), kFlood);
    EXPECT_TRUE(peerSaw(a->hwnd(), self_, kFlood));
}

TEST_F(CrossProcessTest, ThreeProcessesPostToEachOtherInOrder) {
    auto a = start("A");
    auto b = start("B", true);  // this one runs the Qt event loop
    ASSERT_TRUE(a->hwnd() && b->hwnd());
    const HWND ha = a->hwnd(), hb = b->hwnd();
    PostMessage(ha, kPeerFlood, hb, kFlood);
    PostMessage(ha, kPeerFlood, self_, kFlood);
    PostMessage(hb, kPeerFlood, ha, kFlood);
    PostMessage(hb, kPeerFlood, self_, kFlood);
    for (long i = 0; i < kFlood; ++i) {
        PostMessage(ha, kPeerSeq, static_cast<WPARAM>(i), static_cast<LPARAM>(self_));
        PostMessage(hb, kPeerSeq, static_cast<WPARAM>(i), static_cast<LPARAM>(self_));
    }
    ASSERT_TRUE(pumpFor([&] { return receivedFrom(ha) == kFlood && receivedFrom(hb) == kFlood; }));
    EXPECT_TRUE(peerSaw(ha, hb, kFlood));
    EXPECT_TRUE(peerSaw(ha, self_, kFlood));
    EXPECT_TRUE(peerSaw(hb, ha, kFlood));
    EXPECT_TRUE(peerSaw(hb, self_, kFlood));
}

TEST_F(CrossProcessTest, CopyDataArrivesIntactAndCanBeAnsweredInside) {
    auto a = start("A");
    // Ten 32-bit scan parameters: 40 bytes.
    std::array<int32_t, 10> params{300, 300, 24, 6, 4, 50, 100, 0, 1, -1};
    std::vector<uint8_t> bytes(sizeof params);
    std::memcpy(bytes.data(), params.data(), bytes.size());
    COPYDATASTRUCT cds{1, static_cast<DWORD>(bytes.size()), bytes.data()};
    const LRESULT sum = SendMessage(a->hwnd(), WM_COPYDATA, self_, reinterpret_cast<LPARAM>(&cds));
    // The peer sent the block back while this send was still waiting.
    EXPECT_EQ(copySender_, a->hwnd());
    EXPECT_EQ(copyId_, 2u);
    EXPECT_EQ(copied_, bytes);
    EXPECT_EQ(sum, std::accumulate(bytes.begin(), bytes.end(), LRESULT{0}));

    COPYDATASTRUCT empty{0, 0, nullptr};
    EXPECT_EQ(SendMessage(a->hwnd(), WM_COPYDATA, self_, reinterpret_cast<LPARAM>(&empty)), 0);
    EXPECT_EQ(copyId_, 1u);
    EXPECT_TRUE(copied_.empty());
}

TEST_F(CrossProcessTest, SendingBothWaysAtOnceDoesNotDeadlock) {
    auto a = start("A");
    constexpr int kRounds = 200;
    for (int i = 1; i <= kRounds; ++i) {
        PostMessage(a->hwnd(), kPeerGo, self_, i);  // the peer sends to us meanwhile
        ASSERT_EQ(SendMessage(a->hwnd(), kPeerPingBack, self_, i), LRESULT(i * 2 + 1));
    }
    EXPECT_TRUE(pumpFor([&] { return SendMessage(a->hwnd(), kPeerGoCount, 0, 0) == kRounds; }));
}

TEST_F(CrossProcessTest, WindowsOfAnotherProcessAreFoundAndChanged) {
    auto a = start("Peer Title");
    const HWND h = a->hwnd();
    EXPECT_EQ(FindWindow("PeerClass", "Peer Title"), h);
    EXPECT_EQ(FindWindow("peerclass", nullptr), h);
    EXPECT_EQ(windowProcess(h), static_cast<DWORD>(a->pid()));
    EXPECT_FALSE(isLocalWindow(h));
    char buf[32];
    EXPECT_EQ(GetWindowText(h, buf, sizeof buf), 10);
    EXPECT_STREQ(buf, "Peer Title");
    EXPECT_EQ(GetClassName(h, buf, sizeof buf), 9);
    EXPECT_FALSE(IsWindowVisible(h));
    EXPECT_FALSE(ShowWindow(h, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_FALSE(EnableWindow(h, FALSE));
    EXPECT_FALSE(IsWindowEnabled(h));
    EXPECT_TRUE(SetWindowText(h, "Renamed"));
    EXPECT_EQ(FindWindow(nullptr, "Renamed"), h);
    std::vector<HWND> all;
    EnumWindows(
        [](HWND w, LPARAM l) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(l)->push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    EXPECT_EQ(all, (std::vector<HWND>{self_, h}));

    // Pointers never leave their process.
    char text[] = "x";
    EXPECT_FALSE(PostMessage(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
    EXPECT_EQ(SendMessage(h, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text)), 0);
    EXPECT_STREQ(text, "x");
    COPYDATASTRUCT cds{1, 1, text};
    EXPECT_FALSE(PostMessage(h, WM_COPYDATA, self_, reinterpret_cast<LPARAM>(&cds)));
    ULONG_PTR r = 0;
    EXPECT_TRUE(SendMessageTimeout(h, kPeerPing, 0, 21, SMTO_NORMAL, 5000, &r));
    EXPECT_EQ(r, 42u);
}

TEST_F(CrossProcessTest, ASendThatTimesOutFailsAndItsLateAnswerIsIgnored) {
    auto a = start("Slow");
    ULONG_PTR r = 7;
    EXPECT_FALSE(SendMessageTimeout(a->hwnd(), kPeerSleep, 300, 0, SMTO_NORMAL, 20, &r));
    EXPECT_EQ(r, 0u);
    // The next answer is the ping's, not the sleep's that comes first.
    EXPECT_EQ(SendMessage(a->hwnd(), kPeerPing, 0, 5), 10);
}

TEST_F(CrossProcessTest, AKilledPeerLeavesNoWindowAndNoWaitingCaller) {
    auto a = start("Doomed");
    const HWND h = a->hwnd();
    const pid_t pid = a->pid();
    ULONG_PTR r = 99;
    // The peer dies while our send waits: the send fails, it does not hang.
    EXPECT_FALSE(SendMessageTimeout(h, kPeerDie, 0, 0, SMTO_NORMAL, 60000, &r));
    EXPECT_EQ(r, 0u);
    const int status = a->reap();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
    EXPECT_EQ(SendMessage(h, kPeerPing, 0, 1), 0);
    EXPECT_EQ(FindWindow("PeerClass", nullptr), 0u);
    auto session = pelx::win::detail::currentSession();
    EXPECT_EQ(session->table->usedSlots(), 1u) << "only our own window is left";
    EXPECT_FALSE(
        std::filesystem::exists(sessionDirPath() / "win" / (std::to_string(pid) + ".sock")));
}

TEST_F(CrossProcessTest, APostToAnEndedPeerFails) {
    auto a = start("Short");
    const HWND h = a->hwnd();
    PostMessage(h, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WIFEXITED(a->reap()));
    EXPECT_FALSE(IsWindow(h)) << "a peer that ends cleanly takes its windows along";
    EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
}

// A program that has run out of descriptors cannot take a new connection:
// it must neither spin on it nor lose what comes through it, and it goes on
// serving the connections it has.
TEST_F(CrossProcessTest, AProgramOutOfDescriptorsWaitsForNewConnectionsCalmly) {
    auto a = start("Full");
    auto b = start("Newcomer");
    ASSERT_NE(a->hwnd(), 0u);
    ASSERT_NE(b->hwnd(), 0u);
    ASSERT_GT(SendMessage(a->hwnd(), kPeerUseAllFds, 0, 0), 0);

    // B has never spoken to A: its posts wait in A's backlog.
    constexpr long kPosts = 10;
    ASSERT_TRUE(PostMessage(b->hwnd(), kPeerFlood, a->hwnd(), kPosts));
    pumpFor([] { return false; }, std::chrono::milliseconds(100));
    const uint64_t before = cpuTimeOf(a->pid());
    pumpFor([] { return false; }, std::chrono::milliseconds(400));
    const uint64_t used = cpuTimeOf(a->pid()) - before;
    EXPECT_LT(used, 100'000'000u) << "A ran " << used / 1000000 << " ms of 400: it spins";

    EXPECT_EQ(SendMessage(a->hwnd(), kPeerPing, 0, 21), 42) << "what is connected is served";
    EXPECT_EQ(SendMessage(a->hwnd(), kPeerReport, b->hwnd(), 0), 0);
    ASSERT_EQ(SendMessage(a->hwnd(), kPeerFreeFds, 0, 0), 1);
    EXPECT_TRUE(peerSaw(a->hwnd(), b->hwnd(), kPosts)) << "B's posts arrive once A can take them";
}

// A program busy in a handler does not read its sockets itself; what comes
// meanwhile is still taken off them, so a sender is never held up (a write
// that cannot go on for five seconds fails) and nothing is lost.
TEST_F(CrossProcessTest, PostsToABusyProgramNeverHoldTheSenderUp) {
    auto a = start("Busy");
    ASSERT_NE(a->hwnd(), 0u);
    ULONG_PTR r = 0;
    EXPECT_FALSE(SendMessageTimeout(a->hwnd(), kPeerSleep, 6000, 0, SMTO_NORMAL, 20, &r))
        << "it is busy for six seconds";
    constexpr long kPosts = 20000;  // far more than a socket holds
    long posted = 0;
    for (long i = 0; i < kPosts; ++i)
        posted +=
            PostMessage(a->hwnd(), kPeerSeq, static_cast<WPARAM>(i), static_cast<LPARAM>(self_));
    EXPECT_EQ(posted, kPosts);
    EXPECT_TRUE(peerSaw(a->hwnd(), self_, kPosts));
}

}  // namespace
