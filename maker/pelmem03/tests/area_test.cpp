// Shared areas seen from two processes: this test and pelmem03_peer.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "pelmem03.h"
#include "pelx/sharedsegment.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/testing/peerprocess.h"

namespace {

using pelx::testing::PeerProcess;

constexpr DWORD kAreaSize = 131072;

class SharedAreaTest : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        area = memCreateSharedArea(kAreaSize, "PELXSAPI", 0x00C10002, nullptr);
        ASSERT_NE(area, 0u);
    }
    void TearDown() override {
        if (area)
            memReleaseSharedArea(area);
        IsolatedTest::TearDown();
    }

    // Asks the peer one thing; its one-line answer.
    static std::string ask(PeerProcess& peer, const std::string& line) {
        peer.writeLine(line);
        return peer.readLine();
    }
    static HMEMBLOCK blockOf(const std::string& answer) {
        return answer.rfind("block ", 0) == 0 ? std::stoul(answer.substr(6)) : 0;
    }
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
    EXPECT_EQ(blockOf(ask(peer, "realloc " + std::to_string(list) + " 586")), list);

    EXPECT_EQ(memGetBlockSize(area, list), 586u);
    const char* p = static_cast<const char*>(memLockBlock(area, list));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "first-five-clients");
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
    EXPECT_EQ(memLockBlock(area, client), nullptr);
    HMEMBLOCK next = memAllocBlock(area, 1020);  // same room, new handle
    ASSERT_NE(next, 0u);
    write(next, "next-client");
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
        ASSERT_EQ(ask(peer, "die-locked"), "locked");
        EXPECT_EQ(peer.wait(), 128 + SIGKILL);
    }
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
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const auto otherSession = tempDir() / "other-session";
    setEnv("PELX_SESSION_DIR", otherSession.string());
    PeerProcess peer("pelmem03_peer", {});
    ask(peer, "open PELXSAPI 131072");
    EXPECT_EQ(ask(peer, "read " + std::to_string(block)), "null");
}

bool shmExists(const std::string& name) {
    return !name.empty() && ::access(("/dev/shm" + name).c_str(), F_OK) == 0;
}

// The names hold a secret of the session folder: knowing the user and the
// session's path (all an attacker could once compute a name from) is not
// enough, and a session made again at the same path gets new names.
TEST_F(SharedAreaTest, NamesHoldASecretOfTheSessionFolder) {
    const std::string name = pelx::SharedSegment::systemName("memarea", "PELXSAPI");
    ASSERT_FALSE(name.empty());
    EXPECT_TRUE(shmExists(name));
    EXPECT_EQ(pelx::SharedSegment::systemName("memarea", "PELXSAPI"), name) << "stable";
    EXPECT_EQ(name.find("-" + std::to_string(::geteuid()) + "-"), std::string::npos) << name;

    const auto again = tempDir() / "again";
    setEnv("PELX_SESSION_DIR", again.string());
    const std::string first = pelx::SharedSegment::systemName("memarea", "PELXSAPI");
    std::filesystem::remove_all(again);
    const std::string second = pelx::SharedSegment::systemName("memarea", "PELXSAPI");
    EXPECT_NE(first, second) << "the same path, a new session";
    EXPECT_NE(first, name);

    struct stat st {};
    ASSERT_EQ(::stat((again / "shm" / "name-token").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Should the name reach another user who makes it first, the session says
// who holds it instead of failing as if nothing were installed.
TEST_F(SharedAreaTest, ANameMadeFirstByAnotherUserIsReportedAsSuch) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const std::string name = pelx::SharedSegment::systemName("memarea", "TAKEN");
    ASSERT_FALSE(name.empty());
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(10);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(10);
        const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
        ::_exit(fd >= 0 && ::fchmod(fd, 0666) == 0 ? 0 : 11);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "10: no uid change, 11: could not make it";

    std::string error;
    auto seg = pelx::SharedSegment::open("memarea", "TAKEN", 4096, {}, &error);
    ::shm_unlink(name.c_str());
    EXPECT_EQ(seg, nullptr);
    EXPECT_NE(error.find("belongs to user 65534"), std::string::npos) << error;
    EXPECT_NE(error.find(name), std::string::npos) << error;
}

// Programs killed with their areas open leave the segments behind; the next
// program that opens one removes those nobody runs with any more, whether
// their session folder is still there or gone.
TEST_F(SharedAreaTest, SegmentsOfProgramsThatAllEndedAreRemoved) {
    auto killedWithAreaOpen = [&](const std::filesystem::path& session) {
        setEnv("PELX_SESSION_DIR", session.string());
        PeerProcess peer("pelmem03_peer", {});
        EXPECT_EQ(ask(peer, "open LEFT 4096").rfind("area ", 0), 0u);
        const std::string name = pelx::SharedSegment::systemName("memarea", "LEFT");
        peer.kill(SIGKILL);
        peer.wait();
        EXPECT_TRUE(shmExists(name)) << "left behind by the killed program";
        return name;
    };
    const auto gone = tempDir() / "gone";
    const auto kept = tempDir() / "kept";
    const std::string ofGone = killedWithAreaOpen(gone);
    const std::string ofKept = killedWithAreaOpen(kept);
    std::filesystem::remove_all(gone);

    // The fixture's area, open in this process, stays.
    setEnv("PELX_SESSION_DIR", sessionDirPath().string());
    const std::string live = pelx::SharedSegment::systemName("memarea", "PELXSAPI");

    setEnv("PELX_SESSION_DIR", kept.string());
    PeerProcess next("pelmem03_peer", {});
    EXPECT_EQ(ask(next, "open OTHER 4096").rfind("area ", 0), 0u);
    EXPECT_FALSE(shmExists(ofGone));
    EXPECT_FALSE(shmExists(ofKept));
    EXPECT_TRUE(shmExists(live)) << "this test still has it open";
    next.writeLine("quit");
    EXPECT_EQ(next.wait(), 0);
}

TEST_F(SharedAreaTest, StartsAfreshOnceEveryProcessHasLeft) {
    HSHAREDAREA second = memCreateSharedArea(kAreaSize, "PELXSAPI", 0, nullptr);
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, area);
    HMEMBLOCK block = memAllocBlock(area, 100);
    write(block, "old");
    EXPECT_STREQ(static_cast<const char*>(memLockBlock(second, block)), "old");

    const std::string name = "/dev/shm" + pelx::SharedSegment::systemName("memarea", "PELXSAPI");
    EXPECT_TRUE(memReleaseSharedArea(area));
    EXPECT_FALSE(memReleaseSharedArea(area));
    area = 0;
    EXPECT_EQ(::access(name.c_str(), F_OK), 0) << "still open through the second handle";
    EXPECT_TRUE(memReleaseSharedArea(second));
    EXPECT_NE(::access(name.c_str(), F_OK), 0) << "the last handle takes the name with it";

    area = memCreateSharedArea(kAreaSize, "PELXSAPI", 0, nullptr);
    EXPECT_EQ(memLockBlock(area, block), nullptr);
    MEMAREAINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(memGetAreaInfo(area, &info));
    EXPECT_EQ(info.liveBlocks, 0u);
    EXPECT_GE(info.largestFree, kAreaSize);
}

}  // namespace
