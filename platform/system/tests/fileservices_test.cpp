/*
 * Runs the file helpers against real files, directories and symbolic links in a temporary
 * directory and compares the results with what the standard library sees there. Links get the
 * closest attention: deletion and exclusive creation must act on the link itself, while existence
 * and path comparison follow it. Joining paths needs no disk and is driven by a table of cases.
 */
#include "pelx/fileservices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "pelx/testing/isolatedtest.h"

namespace fs = std::filesystem;
using pelx::CreateResult;

class FileServicesTest : public pelx::testing::IsolatedTest {
protected:
    // The stream is a temporary that closes at the end of its statement, so the whole text is in
    // the file when the path is returned.
    fs::path write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

TEST_F(FileServicesTest, DeleteTreeRemovesLinksNotWhatTheyPointTo) {
    const fs::path outside = tempDir() / "outside";
    fs::create_directories(outside / "keep");
    write(outside / "keep" / "precious.txt", "keep me");
    write(outside / "single.txt", "and me");

    const fs::path tree = tempDir() / "tree";
    fs::create_directories(tree / "a" / "b");
    write(tree / "a" / "b" / "page.tif", "x");
    // The tree holds a link to a directory, one to a file and one to nothing; a fourth link is
    // later passed as the root of a deletion.
    fs::create_directory_symlink(outside / "keep", tree / "a" / "dirlink");
    fs::create_symlink(outside / "single.txt", tree / "a" / "b" / "filelink");
    fs::create_symlink(tempDir() / "nowhere", tree / "dangling");
    fs::create_directory_symlink(outside, tempDir() / "toplink");

    std::string error;
    EXPECT_TRUE(pelx::deleteTree(tree, &error)) << error;
    // symlink_status looks at the entry itself. A plain exists would follow a link and report a
    // leftover dangling one as gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    // With a link as the root, the link goes and the directory behind it stays.
    EXPECT_TRUE(pelx::deleteTree(tempDir() / "toplink", &error)) << error;
    EXPECT_FALSE(fs::exists(fs::symlink_status(tempDir() / "toplink")));

    // 7 and 6 are the lengths of "keep me" and "and me", so the files are neither deleted nor
    // emptied.
    EXPECT_EQ(fs::file_size(outside / "keep" / "precious.txt"), 7u);
    EXPECT_EQ(fs::file_size(outside / "single.txt"), 6u);
    EXPECT_TRUE(pelx::deleteTree(tempDir() / "never-was", &error)) << "a missing tree is deleted";
}

TEST_F(FileServicesTest, CreateNewFileIsExclusiveAndRefusesLinks) {
    const fs::path file = tempDir() / "pelx1.tif";
    EXPECT_EQ(pelx::createNewFile(file), CreateResult::Created);
    EXPECT_EQ(pelx::fileSize(file), 0u);
    EXPECT_EQ(pelx::createNewFile(file), CreateResult::AlreadyExists);

    const fs::path target = tempDir() / "planted-target";
    // The link's target does not exist, so a create that followed the link would make it. The name
    // being taken is enough for AlreadyExists.
    fs::create_symlink(target, tempDir() / "pelx2.tif");
    EXPECT_EQ(pelx::createNewFile(tempDir() / "pelx2.tif"), CreateResult::AlreadyExists);
    EXPECT_FALSE(fs::exists(target));

    std::string error;
    EXPECT_EQ(pelx::createNewFile(tempDir() / "no-dir" / "x", &error), CreateResult::Failed);
    // The message has to name the path that failed, not just the reason.
    EXPECT_NE(error.find("no-dir"), std::string::npos) << error;
}

TEST_F(FileServicesTest, DirectoriesSizesAndExistence) {
    std::string error;
    const fs::path deep = tempDir() / "data" / "images" / "2024";
    // ensureDirectory makes the last level alone, while makePath also makes the missing parents.
    EXPECT_FALSE(pelx::ensureDirectory(deep, &error)) << "parents are missing";
    EXPECT_TRUE(pelx::makePath(deep, &error)) << error;
    EXPECT_TRUE(pelx::makePath(deep, &error)) << "an existing path is fine";
    EXPECT_TRUE(pelx::ensureDirectory(deep / "x", &error)) << error;
    EXPECT_TRUE(pelx::ensureDirectory(deep / "x", &error)) << error;

    const fs::path file = write(deep / "page.txt", "12345");
    EXPECT_FALSE(pelx::ensureDirectory(file, &error)) << "a file is in the way";
    EXPECT_FALSE(pelx::makePath(file / "sub", &error));
    EXPECT_EQ(pelx::fileSize(file), 5u);
    // A directory or a missing file gives no value, which keeps it apart from the 0 of an empty
    // file.
    EXPECT_FALSE(pelx::fileSize(deep));
    EXPECT_FALSE(pelx::fileSize(deep / "none"));

    EXPECT_TRUE(pelx::fileExists(file));
    // fileExists accepts a directory as well; directoryExists is the call that tells the two
    // apart.
    EXPECT_TRUE(pelx::fileExists(deep));
    EXPECT_TRUE(pelx::directoryExists(deep));
    EXPECT_FALSE(pelx::directoryExists(file));
    // Existence is judged by following the link, so one that leads nowhere counts as missing.
    fs::create_symlink(deep / "gone", deep / "dangling");
    EXPECT_FALSE(pelx::fileExists(deep / "dangling"));
    EXPECT_FALSE(pelx::fileExists(""));
}

TEST_F(FileServicesTest, ShortPathIsCanonicalAndComparisonIgnoresCase) {
    const fs::path real = tempDir() / "Images";
    fs::create_directory(real);
    const fs::path file = write(real / "Page1.TIF", "x");
    fs::create_directory_symlink(real, tempDir() / "link");
    // Both the link and the "." have to be resolved before this equals the real path.
    const fs::path viaLink = tempDir() / "link" / "." / "Page1.TIF";

    EXPECT_EQ(pelx::shortPath(viaLink), fs::canonical(file));
    EXPECT_FALSE(pelx::shortPath(real / "missing.tif"));

    EXPECT_TRUE(pelx::samePath(viaLink, file));
    // On a case-sensitive file system no file has this spelling, so the comparison cannot depend
    // on the file being found.
    EXPECT_TRUE(pelx::samePath(tempDir() / "link" / "PAGE1.tif", file));
    // Neither file exists: the directories are matched through the link and the last names without
    // regard to case.
    EXPECT_TRUE(pelx::samePath(real / "new.tif", tempDir() / "link" / "NEW.TIF"));
    EXPECT_TRUE(pelx::samePath(real, real.string() + "/"));
    EXPECT_FALSE(pelx::samePath(real / "a.tif", real / "b.tif"));
}

struct JoinCase {
    const char* base;
    const char* name;
    const char* expected;
};
// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter; without it
// a failure would list the raw bytes of the struct.
void PrintTo(const JoinCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.base) << " + " << ::testing::PrintToString(c.name);
}

class JoinPathTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinPathTest, ExactlyOneSeparator) {
    EXPECT_EQ(pelx::joinPath(GetParam().base, GetParam().name), GetParam().expected);
}

// Separators at the joint collapse into one, so "/data//" and "//sub/x" give "/data/sub/x". A base
// of slashes alone is the root, an empty part brings no separator, and a slash at the end of the
// name stays, as in "a/b/".
INSTANTIATE_TEST_SUITE_P(Table, JoinPathTest,
                         ::testing::Values(JoinCase{"/data", "PELX_910.INI", "/data/PELX_910.INI"},
                                           JoinCase{"/data/", "PELX_910.INI", "/data/PELX_910.INI"},
                                           JoinCase{"/data//", "//sub/x", "/data/sub/x"},
                                           JoinCase{"rel", "/x", "rel/x"}, JoinCase{"/", "x", "/x"},
                                           JoinCase{"//", "x", "/x"}, JoinCase{"", "x", "x"},
                                           JoinCase{"/data", "", "/data"},
                                           JoinCase{"a", "b/", "a/b/"}));
