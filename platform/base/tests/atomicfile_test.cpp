/*
 * Exercises whole-file writes and reads against a real file system: what survives a success, what
 * survives a failure, and which leftover temporary files the next write clears away. Most tests
 * look through the directory afterwards, since a stray temporary file would not show in the return
 * value. Dead and killed writers are played by forked children, so that their process IDs really
 * belonged to processes that ended.
 */
#include "pelx/atomicfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <iterator>

#include "pelx/testing/asnobody.h"
#include "pelx/testing/isolatedtest.h"

namespace fs = std::filesystem;

class AtomicFileTest : public pelx::testing::IsolatedTest {};

TEST_F(AtomicFileTest, ReplacesContentsKeepsModeLeavesNoTemporary) {
    fs::path target = tempDir() / "settings.ini";
    ASSERT_TRUE(pelx::writeFileAtomically(target, "first"));
    ::chmod(target.c_str(), 0640);
    // The second write must carry over 0640, which differs from the 0644 a new file would get
    // under a umask of 022.
    ASSERT_TRUE(pelx::writeFileAtomically(target, "second"));

    std::string contents;
    ASSERT_TRUE(pelx::readWholeFile(target, &contents));
    EXPECT_EQ(contents, "second");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // Temporary names begin with a dot and the target's does not, so a dot entry here is a
    // leftover.
    for (auto& e : fs::directory_iterator(tempDir()))
        EXPECT_NE(e.path().filename().string()[0], '.') << "left behind: " << e.path();
}

TEST_F(AtomicFileTest, FailedRenameLeavesTargetAndNoTemporary) {
    // A directory in the way makes the final rename fail, for root too.
    fs::path target = tempDir() / "doc.ini";
    // The entry inside also shows, further down, that the directory in the way was not emptied or
    // removed.
    fs::create_directories(target / "inside");
    std::string error;
    EXPECT_FALSE(pelx::writeFileAtomically(target, "lost", &error));
    // This wording ties the failure to the last step; an earlier error would carry another
    // message.
    EXPECT_NE(error.find("cannot replace"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    for (auto& e : fs::directory_iterator(tempDir()))
        EXPECT_NE(e.path().filename().string()[0], '.') << "left behind: " << e.path();
}

TEST_F(AtomicFileTest, MissingDirectoryIsAClearError) {
    std::string error;
    // The temporary file goes beside the target, so its creation is what fails when the parents
    // are missing; the write does not create them.
    EXPECT_FALSE(pelx::writeFileAtomically(tempDir() / "no" / "such" / "file", "x", &error));
    EXPECT_NE(error.find("temporary file"), std::string::npos) << error;
}

TEST_F(AtomicFileTest, ReadOnlyTargetIsRefusedAndKept) {
    // A folder anyone may write, holding a file its owner made read-only.
    const fs::path dir = tempDir() / "shared";
    // With 0777 on this directory a rename over the target would be permitted, so a refusal has to
    // come from the mode of the file itself. The 0711 on the parent lets other users pass through
    // it.
    fs::create_directory(dir);
    ::chmod(tempDir().c_str(), 0711);
    ::chmod(dir.c_str(), 0777);
    const fs::path target = dir / "settings.ini";
    ASSERT_TRUE(pelx::writeFileAtomically(target, "[A]\nk=1\n"));
    ASSERT_EQ(::chown(target.c_str(), pelx::testing::kNobody, pelx::testing::kNobody), 0);
    ::chmod(target.c_str(), 0444);

    const int code = pelx::testing::runAsNobody(tempDir() / "nobody-session", [&] {
        std::string error;
        if (pelx::writeFileAtomically(target, "lost", &error))
            return 1;
        if (errno != EACCES)
            return 2;
        return error.find("read-only") == std::string::npos ? 3 : 0;
    });
    EXPECT_EQ(code, 0) << "1: replaced, 2: errno not EACCES, 3: error does not say read-only";
    std::string contents;
    ASSERT_TRUE(pelx::readWholeFile(target, &contents));
    EXPECT_EQ(contents, "[A]\nk=1\n");
    // The one entry is the target, so the refused write left no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

namespace {

// The id of a process that has ended.
pid_t goneProcess() {
    // The child is also collected: until then it would remain as a zombie and its ID would still
    // answer to signal 0.
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// An ASSERT that fails here leaves this function but not the test that called it.
void touch(const fs::path& path, int ageSeconds = 0) {
    ASSERT_TRUE(pelx::writeFileAtomically(path, "partial"));
    // Access and modification time are both moved back, so a file can look an hour old without
    // waiting.
    const timespec times[2] = {{::time(nullptr) - ageSeconds, 0},
                               {::time(nullptr) - ageSeconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

}  // namespace

TEST_F(AtomicFileTest, TemporariesOfDeadWritersGoAtTheNextWrite) {
    const fs::path target = tempDir() / "t.ini";
    const std::string dead = std::to_string(goneProcess());
    const std::string self = std::to_string(::getpid());
    // Each name varies one condition: a dead or living writer, old or new, locked or not, another
    // target, a suffix of seven characters in place of six, or no process ID at all.
    const fs::path crashed = tempDir() / (".t.ini.tmp-" + dead + "-a1B2c3");
    const fs::path oldUnlocked = tempDir() / (".t.ini.tmp-" + self + "-d4E5f6");
    const fs::path writing = tempDir() / (".t.ini.tmp-" + self + "-g7H8i9");
    const fs::path justMade = tempDir() / (".t.ini.tmp-" + self + "-j0K1l2");
    const fs::path otherTarget = tempDir() / (".u.ini.tmp-" + dead + "-m3N4o5");
    const fs::path notOurs = tempDir() / (".t.ini.tmp-" + dead + "-toolong");
    const fs::path userFile = tempDir() / ".t.ini.tmp-notes";
    for (const auto& p : {crashed, justMade, otherTarget, notOurs, userFile})
        touch(p);
    touch(oldUnlocked, 3600);
    touch(writing, 3600);
    // A writer at work holds the lock on its temporary file, however old it is.
    int held = ::open(writing.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    ASSERT_TRUE(pelx::writeFileAtomically(target, "done"));
    ::close(held);

    EXPECT_FALSE(fs::exists(crashed)) << "writer gone";
    EXPECT_FALSE(fs::exists(oldUnlocked)) << "old and unlocked: its pid was reused";
    EXPECT_TRUE(fs::exists(writing)) << "locked by a writer";
    EXPECT_TRUE(fs::exists(justMade)) << "young and its writer alive";
    EXPECT_TRUE(fs::exists(otherTarget)) << "another file's";
    EXPECT_TRUE(fs::exists(notOurs));
    EXPECT_TRUE(fs::exists(userFile));
}

TEST_F(AtomicFileTest, TemporaryOfAKilledWriterIsRemoved) {
    // A writer killed between creating its temporary file and renaming it.
    const fs::path target = tempDir() / "k.ini";
    int ready[2];
    // The pipe makes the parent wait until the temporary file exists and the lock has been tried;
    // otherwise the kill could come before there was anything to clean up.
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    if (child == 0) {
        const std::string name = ".k.ini.tmp-" + std::to_string(::getpid()) + "-XXXXXX";
        std::string path = (tempDir() / name).string();
        // mkstemp writes the final six characters into the string itself, so it needs a modifiable
        // buffer.
        int fd = ::mkstemp(path.data());
        ::flock(fd, LOCK_EX);
        (void)!::write(ready[1], "y", 1);
        // The child never leaves this loop by itself, so no cleanup code of its own runs before
        // SIGKILL.
        for (;;)
            ::pause();
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);

    ASSERT_TRUE(pelx::writeFileAtomically(target, "done"));
    for (auto& e : fs::directory_iterator(tempDir()))
        EXPECT_NE(e.path().filename().string().rfind(".k.ini.tmp-", 0), 0u) << e.path();
}

TEST_F(AtomicFileTest, OversizedFileIsNotRead) {
    const fs::path big = tempDir() / "big.ini";
    ASSERT_TRUE(pelx::writeFileAtomically(big, ""));
    // 4 GiB is 64 times the 64 MiB limit passed below.
    ASSERT_EQ(::truncate(big.c_str(), 1LL << 32), 0);  // sparse: no disk used
    // The old text shows that a refused read empties the string instead of leaving it alone.
    std::string contents = "stale", error;
    EXPECT_FALSE(pelx::readWholeFile(big, &contents, &error, pelx::kMaxSettingsFileBytes));
    EXPECT_EQ(errno, EFBIG);
    EXPECT_TRUE(contents.empty());
    EXPECT_NE(error.find("oversized"), std::string::npos) << error;
}
