/*
 * Checks the order in which the environment chooses the session directory and data root, and that
 * a directory which is open to others, linked or owned by someone else is refused. Each refusal
 * test sets up one fault and looks for its own wording in the message, so that a refusal for
 * another reason does not pass.
 */
#include "pelx/sessiondir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pelx/testing/isolatedtest.h"

namespace fs = std::filesystem;

class SessionDirTest : public pelx::testing::IsolatedTest {};

TEST_F(SessionDirTest, OverrideIsCreatedPrivate) {
    std::string error;
    auto dir = pelx::sessionDir(&error);
    ASSERT_TRUE(dir) << error;
    EXPECT_EQ(*dir, sessionDirPath());
    struct stat st {};
    ASSERT_EQ(::stat(dir->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SessionDirTest, FallsBackToRuntimeDirThenTmp) {
    ::unsetenv("PELX_SESSION_DIR");
    setEnv("XDG_RUNTIME_DIR", tempDir().string());
    auto dir = pelx::sessionDir();
    ASSERT_TRUE(dir);
    EXPECT_EQ(*dir, tempDir() / "pelx");

    ::unsetenv("XDG_RUNTIME_DIR");
    // This step uses the real /tmp: a directory of that name left from before must be private and
    // belong to this user, or the result is empty.
    dir = pelx::sessionDir();
    ASSERT_TRUE(dir);
    EXPECT_EQ(*dir, fs::path("/tmp/pelx-" + std::to_string(::geteuid())));
}

TEST_F(SessionDirTest, RefusesDirectoryOpenToOthers) {
    // An explicit chmod follows because the mode given at creation depends on the umask.
    fs::create_directories(sessionDirPath());
    ::chmod(sessionDirPath().c_str(), 0755);
    std::string error;
    EXPECT_FALSE(pelx::sessionDir(&error));
    EXPECT_NE(error.find("open to other users"), std::string::npos) << error;
}

TEST_F(SessionDirTest, RefusesSymbolicLink) {
    // The link's destination is private and would be accepted by itself, which leaves the link as
    // the reason for refusal.
    fs::create_directories(tempDir() / "real");
    ::chmod((tempDir() / "real").c_str(), 0700);
    fs::create_directory_symlink(tempDir() / "real", sessionDirPath());
    std::string error;
    EXPECT_FALSE(pelx::sessionDir(&error));
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
}

TEST_F(SessionDirTest, RefusesDirectoryOfAnotherUser) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a directory away";
    fs::create_directories(sessionDirPath());
    ::chmod(sessionDirPath().c_str(), 0700);
    // Ownership changes last, after the mode is already 0700, so the owner is the one thing wrong.
    ASSERT_EQ(::chown(sessionDirPath().c_str(), 65534, 65534), 0);
    std::string error;
    EXPECT_FALSE(pelx::sessionDir(&error));
    EXPECT_NE(error.find("another user"), std::string::npos) << error;
}

TEST_F(SessionDirTest, DataRootOrder) {
    EXPECT_EQ(pelx::dataRoot(), rootPath());
    ::unsetenv("PELX_ROOT");
    // The paths need not exist, since dataRoot works out a name and creates nothing. Each variable
    // is unset in turn to uncover the next choice.
    setEnv("XDG_DATA_HOME", "/x/data");
    EXPECT_EQ(pelx::dataRoot(), fs::path("/x/data/pelx"));
    ::unsetenv("XDG_DATA_HOME");
    setEnv("HOME", "/home/someone");
    EXPECT_EQ(pelx::dataRoot(), fs::path("/home/someone/.local/share/pelx"));
}
