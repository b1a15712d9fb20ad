/*
 * Covers a named mutex between processes, between threads and within one thread, and the lock file
 * names behind it. A helper process holds the mutex until it is killed, while short-lived threads
 * stand for other owners. Ownership belongs to the thread and not to the handle, so every attempt
 * by a stranger has to run on a thread of its own.
 */
#include "pelx/namedmutex.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <set>
#include <thread>

#include "pelx/process.h"
#include "pelx/sessiondir.h"
#include "pelx/testing/isolatedtest.h"
#include "systemtest.h"

using namespace std::chrono_literals;
using pelx::NamedMutex;
using pelx::WaitResult;

class NamedMutexTest : public pelx::testing::IsolatedTest {};

TEST_F(NamedMutexTest, HolderKilledReleasesMutexToTheWaiter) {
    const auto ready = tempDir() / "ready";
    const std::string argv[] = {pelx::testing::helperPath().string(), "hold-mutex", "mvClientMutex",
                                ready.string()};
    auto holder = pelx::spawnProcess(argv);
    ASSERT_TRUE(holder.started()) << holder.message;
    // The helper creates this file after it has the lock. Without the wait, this process could
    // take the mutex first and the timeout below would fail.
    ASSERT_TRUE(pelx::testing::waitUntil([&] { return std::filesystem::exists(ready); }));

    auto mutex = NamedMutex::open("mvClientMutex");
    ASSERT_TRUE(mutex);
    EXPECT_EQ(mutex->wait(50), WaitResult::TimedOut);
    {
        // The product's rule: give up after the wait and carry on unowned.
        pelx::NamedMutexLock lock("mvClientMutex", 20ms);
        EXPECT_FALSE(lock.owns());
    }
    // Neither the timed-out wait nor the destroyed unowned lock may leave any ownership behind.
    EXPECT_FALSE(mutex->ownedByCurrentThread());

    ::kill(holder.pid, SIGKILL);
    EXPECT_EQ(pelx::waitForProcess(holder.pid, 10s).status, pelx::ProcessExit::Status::Signaled);
    // The holder died without unlocking, yet the waiter gets the ordinary Signaled result and owns
    // the mutex, as the unlock confirms.
    EXPECT_EQ(mutex->wait(5000), WaitResult::Signaled);
    EXPECT_TRUE(mutex->unlock());
}

TEST_F(NamedMutexTest, OwnerThreadReentersOthersWaitForTheLastUnlock) {
    auto mutex = NamedMutex::open("mvRegMutex");
    ASSERT_TRUE(mutex);
    // On the calling thread the attempt would merely nest, hence the new one. It gives back what
    // it gets, and the join makes the result ready to read.
    auto otherThreadGets = [] {
        bool got = false;
        std::thread([&] {
            auto same = NamedMutex::open("mvRegMutex");
            got = same && same->tryLock();
            if (got)
                same->unlock();
        }).join();
        return got;
    };

    ASSERT_TRUE(mutex->lock(1s));
    {
        // A second handle in the owning thread shares the ownership.
        pelx::NamedMutexLock nested("mvRegMutex", 0ms);
        // A zero wait is enough because re-entry raises the count from 1 to 2 without waiting.
        EXPECT_TRUE(nested.owns());
        EXPECT_EQ(mutex->lockCount(), 2u);
    }
    // Leaving the scope gave back one level, so the mutex is still held and others are refused.
    EXPECT_EQ(mutex->lockCount(), 1u);
    EXPECT_FALSE(otherThreadGets());

    // Starts as true so that the check passes only after the thread's unlock has returned false.
    bool strangerReleased = true;
    std::thread([&] {
        auto same = NamedMutex::open("mvRegMutex");
        strangerReleased = same->unlock();
    }).join();
    EXPECT_FALSE(strangerReleased);

    EXPECT_TRUE(mutex->unlock());
    // The count is already 0, so another unlock is refused.
    EXPECT_FALSE(mutex->unlock());
    EXPECT_TRUE(otherThreadGets());
}

TEST_F(NamedMutexTest, AnyNameStaysInsideTheSessionDirectory) {
    // Besides paths that lead elsewhere, the list has "a/b" beside "a%2Fb", which collide if the
    // percent sign is not escaped, two names that differ by case alone, and one longer than the
    // usual 255-byte limit for file names.
    const std::string names[] = {
        "../escape", "a/b",   "a%2Fb", "/etc/passwd", ".",
        "..",        "Mutex", "mutex", "with space",  std::string(300, 'x')};
    std::set<std::string> files;
    for (const std::string& name : names) {
        auto file = pelx::namedMutexFileName(name);
        ASSERT_TRUE(file) << name;
        EXPECT_EQ(file->find('/'), std::string::npos) << name;
        EXPECT_LT(file->size(), 255u) << name;
        files.insert(*file);
        // Opening and locking makes the files really appear, which the directory listing at the
        // end relies on.
        auto mutex = NamedMutex::open(name);
        ASSERT_TRUE(mutex) << name;
        EXPECT_TRUE(mutex->tryLock()) << name;
    }
    EXPECT_EQ(files.size(), std::size(names)) << "two names share one lock file";
    // The "Local\" prefix is not part of the identity, so both spellings lead to one lock.
    EXPECT_EQ(pelx::namedMutexFileName("Local\\mvRegMutex"),
              pelx::namedMutexFileName("mvRegMutex"));
    EXPECT_FALSE(NamedMutex::open(""));

    // Everything was made inside the session's mutex folder and nowhere else.
    std::set<std::filesystem::path> top;
    for (auto& e : std::filesystem::directory_iterator(sessionDirPath()))
        top.insert(e.path().filename());
    EXPECT_EQ(top, std::set<std::filesystem::path>{"mutexes"});
}
