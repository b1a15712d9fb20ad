// Shared areas seen from two processes: this test and pelmem03_peer.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "pelmem03.h"
#include "pelx/sharedsegment.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/testing/peerprocess.h"

namespace {

using pelx::testing::PeerProcess;

// The tests also spell this size out as text in the peer's "open PELXSAPI 131072" command, so both
// have to change together.
constexpr DWORD kAreaSize = 131072;

// Each test starts with the area already open under the name the peer later opens, so both
// processes work on one segment. Handles cross between them as decimal text, while pointers stay
// inside the process that locked the block.
class SharedAreaTest : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        area = memCreateSharedArea(kAreaSize, "PELXSAPI", 0x00C10002, nullptr);
        ASSERT_NE(area, 0u);
    }
    void TearDown() override {
        // Zero when creation failed in SetUp, or when a test has released the area itself and
        // cleared the field.
        if (area)
            memReleaseSharedArea(area);
        IsolatedTest::TearDown();
    }

    // Asks the peer one thing; its one-line answer.
    static std::string ask(PeerProcess& peer, const std::string& line) {
        peer.writeLine(line);
        return peer.readLine();
    }
    // Turns "block 65537" into 65537, and an answer that does not begin with "block ", such as
    // "fail", into 0, which the tests treat as no block.
    static HMEMBLOCK blockOf(const std::string& answer) {
        return answer.rfind("block ", 0) == 0 ? std::stoul(answer.substr(6)) : 0;
    }
    // The terminating NUL is copied too, so the block needs text.size() + 1 bytes. A failed lock
    // ends only this helper, not the test that called it.
    void write(HMEMBLOCK block, const std::string& text) {
        char* p = static_cast<char*>(memLockBlock(area, block));
        ASSERT_NE(p, nullptr);
        std::memcpy(p, text.c_str(), text.size() + 1);
        EXPECT_TRUE(memUnlockBlock(area, block));
    }

    HSHAREDAREA area = 0;
};

TEST_F(SharedAreaTest, BlocksWrittenInOneProcessAreReadInAnother) {
    PeerProcess peer("pelmem03_peer", {});
    ASSERT_TRUE(peer.started());
    ASSERT_EQ(ask(peer, "open PELXSAPI 131072").rfind("area ", 0), 0u);

    HMEMBLOCK theirs = blockOf(ask(peer, "alloc 1020"));
    ASSERT_NE(theirs, 0u);
    // The peer reads the text with >>, which stops at white space, so texts sent to it are
    // hyphenated.
    ASSERT_EQ(ask(peer, "write " + std::to_string(theirs) + " written-by-peer"), "ok");
    const char* p = static_cast<const char*>(memLockBlock(area, theirs));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "written-by-peer");
    memUnlockBlock(area, theirs);

    HMEMBLOCK ours = memAllocBlock(area, 306);
    ASSERT_NE(ours, 0u);
    write(ours, "written-by-test");
    EXPECT_EQ(ask(peer, "read " + std::to_string(ours)), "text written-by-test");
}

TEST_F(SharedAreaTest, ReallocInAnotherProcessKeepsContents) {
    HMEMBLOCK list = memAllocBlock(area, 306);
    ASSERT_NE(list, 0u);
    write(list, "first-five-clients");
    HMEMBLOCK neighbour = memAllocBlock(area, 1020);  // the block must move to grow
    ASSERT_NE(neighbour, 0u);
    write(neighbour, "neighbour");

    PeerProcess peer("pelmem03_peer", {});
    ask(peer, "open PELXSAPI 131072");
    // The block may change its place in the area, but the handle has to stay the same, because
    // other processes may be holding that number.
    EXPECT_EQ(blockOf(ask(peer, "realloc " + std::to_string(list) + " 586")), list);

    EXPECT_EQ(memGetBlockSize(area, list), 586u);
    const char* p = static_cast<const char*>(memLockBlock(area, list));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "first-five-clients");
    // The block grew from 306 to 586 bytes, so the 280 added bytes, 306 to 585, must read as zero.
    for (int i = 306; i < 586; ++i)
        ASSERT_EQ(p[i], 0) << "byte " << i;
    memUnlockBlock(area, list);
    EXPECT_STREQ(static_cast<const char*>(memLockBlock(area, neighbour)), "neighbour");
}

TEST_F(SharedAreaTest, StaleHandleIsRefusedInEveryProcess) {
    HMEMBLOCK client = memAllocBlock(area, 1020);
    write(client, "client");
    PeerProcess peer("pelmem03_peer", {});
    ask(peer, "open PELXSAPI 131072");
    ASSERT_EQ(ask(peer, "read " + std::to_string(client)), "text client");

    ASSERT_EQ(ask(peer, "free " + std::to_string(client)), "ok");
    // The peer did the freeing, yet the handle must be dead here too: liveness belongs to the area
    // and not to a process.
    EXPECT_EQ(memLockBlock(area, client), nullptr);
    HMEMBLOCK next = memAllocBlock(area, 1020);  // same room, new handle
    ASSERT_NE(next, 0u);
    write(next, "next-client");
    // The old handle must not reach the new block that now occupies its room. The last read of
    // next shows that the refused write and free left it untouched.
    EXPECT_EQ(ask(peer, "read " + std::to_string(client)), "null");
    EXPECT_EQ(ask(peer, "write " + std::to_string(client) + " scribble"), "null");
    EXPECT_EQ(ask(peer, "free " + std::to_string(client)), "fail");
    EXPECT_EQ(ask(peer, "read " + std::to_string(next)), "text next-client");
    EXPECT_EQ(memLockBlock(area, 0), nullptr);
}

TEST_F(SharedAreaTest, OutlivesAProcessKilledWhileHoldingTheLock) {
    HMEMBLOCK kept = memAllocBlock(area, 100);
    write(kept, "kept");
    {
        PeerProcess peer("pelmem03_peer", {});
        ask(peer, "open PELXSAPI 131072");
        // The peer flushes "locked" before it kills itself, so once this answer arrives the lock
        // has been taken.
        ASSERT_EQ(ask(peer, "die-locked"), "locked");
        // Death by a signal is reported as 128 plus the signal number, here 128 + 9 = 137.
        EXPECT_EQ(peer.wait(), 128 + SIGKILL);
    }
    // Allocating needs the heap to be usable again although the lock's holder never released it.
    HMEMBLOCK more = memAllocBlock(area, 100);
    EXPECT_NE(more, 0u);
    EXPECT_STREQ(static_cast<const char*>(memLockBlock(area, kept)), "kept");
}

TEST_F(SharedAreaTest, IsPrivateToTheSessionAndTheUser) {
    HMEMBLOCK block = memAllocBlock(area, 100);
    write(block, "this-session");

    const std::string name = pelx::SharedSegment::systemName("memarea", "PELXSAPI");
    struct stat st {};
    ASSERT_EQ(::stat(("/dev/shm" + name).c_str(), &st), 0) << name;
    // Read and write for the owner, nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const auto otherSession = tempDir() / "other-session";
    // Has to be set before the peer starts, so that the peer runs with the other session
    // directory. The same area name then leads it to a different segment, where this block's
    // handle means nothing.
    setEnv("PELX_SESSION_DIR", otherSession.string());
    PeerProcess peer("pelmem03_peer", {});
    ask(peer, "open PELXSAPI 131072");
    EXPECT_EQ(ask(peer, "read " + std::to_string(block)), "null");
}

TEST_F(SharedAreaTest, StartsAfreshOnceEveryProcessHasLeft) {
    // A second open of the same name in one process gives a handle of its own onto the same
    // memory, and each handle has to be released separately.
    HSHAREDAREA second = memCreateSharedArea(kAreaSize, "PELXSAPI", 0, nullptr);
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, area);
    HMEMBLOCK block = memAllocBlock(area, 100);
    write(block, "old");
    EXPECT_STREQ(static_cast<const char*>(memLockBlock(second, block)), "old");

    const std::string name = "/dev/shm" + pelx::SharedSegment::systemName("memarea", "PELXSAPI");
    EXPECT_TRUE(memReleaseSharedArea(area));
    EXPECT_FALSE(memReleaseSharedArea(area));
    // Keeps TearDown from releasing the old handle again if an assertion ends the test before the
    // area is reopened.
    area = 0;
    EXPECT_EQ(::access(name.c_str(), F_OK), 0) << "still open through the second handle";
    EXPECT_TRUE(memReleaseSharedArea(second));
    EXPECT_NE(::access(name.c_str(), F_OK), 0) << "the last handle takes the name with it";

    area = memCreateSharedArea(kAreaSize, "PELXSAPI", 0, nullptr);
    // The name is the same but the segment is new, so a handle from the earlier one must be
    // refused.
    EXPECT_EQ(memLockBlock(area, block), nullptr);
    MEMAREAINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(memGetAreaInfo(area, &info));
    EXPECT_EQ(info.liveBlocks, 0u);
    // The whole requested size must be available to a single block, so the heap's own bookkeeping
    // has to come on top of it.
    EXPECT_GE(info.largestFree, kAreaSize);
}

}  // namespace
