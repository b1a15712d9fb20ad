/*
 * Checks that a file lock shuts out a second holder, in one process and between two, and that it
 * becomes free on release or when its holder is killed.
 */
#include "pelx/filelock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pelx/testing/isolatedtest.h"

using namespace std::chrono_literals;

class FileLockTest : public pelx::testing::IsolatedTest {};

TEST_F(FileLockTest, TwoHoldersInOneProcessExcludeEachOther) {
    auto first = pelx::FileLock::forFile(tempDir() / "a.ini", 100ms);
    ASSERT_TRUE(first);
    EXPECT_FALSE(pelx::FileLock::forFile(tempDir() / "a.ini", 20ms));
    // Another target has its own lock file, so the lock still held on a.ini does not matter.
    EXPECT_TRUE(pelx::FileLock::forFile(tempDir() / "b.ini", 20ms));
    first->release();
    EXPECT_TRUE(pelx::FileLock::forFile(tempDir() / "a.ini", 20ms));
}

TEST_F(FileLockTest, LockOfAKilledHolderIsReleased) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    // The lock is taken after the fork, so the parent has no copy of its descriptor and the
    // child's death closes the last one.
    if (child == 0) {
        auto lock = pelx::FileLock::forFile(tempDir() / "held.ini", 1000ms);
        char c = lock ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        for (;;)
            ::pause();
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    // Shows that the lock is really held; without this the success after the kill would prove
    // nothing.
    EXPECT_FALSE(pelx::FileLock::forFile(tempDir() / "held.ini", 50ms));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(pelx::FileLock::forFile(tempDir() / "held.ini", 1000ms));
    ::close(ready[0]);
    ::close(ready[1]);
}
