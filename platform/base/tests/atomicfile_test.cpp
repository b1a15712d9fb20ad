#include "pelx/atomicfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "pelx/testing/isolatedtest.h"

namespace fs = std::filesystem;

class AtomicFileTest : public pelx::testing::IsolatedTest {};

TEST_F(AtomicFileTest, ReplacesContentsKeepsModeLeavesNoTemporary) {
    fs::path target = tempDir() / "settings.ini";
    ASSERT_TRUE(pelx::writeFileAtomically(target, "first"));
    ::chmod(target.c_str(), 0640);
    ASSERT_TRUE(pelx::writeFileAtomically(target, "second"));

    std::string contents;
    ASSERT_TRUE(pelx::readWholeFile(target, &contents));
    EXPECT_EQ(contents, "second");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    for (auto& e : fs::directory_iterator(tempDir()))
        EXPECT_NE(e.path().filename().string()[0], '.') << "left behind: " << e.path();
}

TEST_F(AtomicFileTest, FailedRenameLeavesTargetAndNoTemporary) {
    // A directory in the way makes the final rename fail, for root too.
    fs::path target = tempDir() / "doc.ini";
    fs::create_directories(target / "inside");
    std::string error;
    EXPECT_FALSE(pelx::writeFileAtomically(target, "lost", &error));
    EXPECT_NE(error.find("cannot replace"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    for (auto& e : fs::directory_iterator(tempDir()))
        EXPECT_NE(e.path().filename().string()[0], '.') << "left behind: " << e.path();
}

TEST_F(AtomicFileTest, MissingDirectoryIsAClearError) {
    std::string error;
    EXPECT_FALSE(pelx::writeFileAtomically(tempDir() / "no" / "such" / "file", "x", &error));
    EXPECT_NE(error.find("temporary file"), std::string::npos) << error;
}
