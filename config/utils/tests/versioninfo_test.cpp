/*
 * Tests reading version strings out of program images, and the file calls that products use. The
 * images are built in memory with a chosen language and code page, then read whole, cut short, or
 * with a length overwritten. The file test works through one directory tree in order: it creates
 * the tree, puts an image in it, reads its size and version, and deletes it all again.
 */
#include <gtest/gtest.h>

#include <QString>
#include <cstdint>
#include <fstream>
#include <vector>

#include "pefixture.h"
#include "pelx/module.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/utils/fileservices.h"

using namespace pelx::utils;
using namespace pelx::utils::testing;

namespace {

TEST(VersionStrings, TheFirstTranslationChoosesTheTable) {
    // The same name gives 4.00.1234 for language 0x409 and 9.99 for 0x407, so the translation
    // entry picks the table. The lower-case "fileversion" also shows that the case of a name does
    // not matter.
    EXPECT_EQ(versionStringFromImage(programImage(versionInfo(0x409, 0x4B0)), "FileVersion"),
              "4.00.1234");
    EXPECT_EQ(versionStringFromImage(programImage(versionInfo(0x407, 0x4B0)), "fileversion"),
              "9.99");
    EXPECT_EQ(versionStringFromImage(programImage(versionInfo(0x409, 0x4B0)), "ProductName"),
              std::nullopt);
    // A translation without a matching table gives nothing, with no fallback to another table.
    EXPECT_EQ(versionStringFromImage(programImage(versionInfo(0x40C, 0x4E4)), "FileVersion"),
              std::nullopt);
}

TEST(VersionStrings, DamagedOrForeignFilesGiveNothing) {
    const Bytes good = programImage(versionInfo(0x409, 0x4B0));
    // Tries every shorter length from 0 up to one byte below the full image; each cut must give no
    // string and read nothing past its span.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(versionStringFromImage(std::span(good.data(), n), "FileVersion")) << n;
    // Lengths that point past their parents.
    for (std::size_t at : {std::size_t{0x200 + 88}, std::size_t{0x200 + 76}, std::size_t{0x3C}}) {
        // Starts from the intact image each time, so one damaged field is tested at a time.
        Bytes bad = good;
        putAt(bad, at, 0xFFF0, 2);
        EXPECT_FALSE(versionStringFromImage(bad, "FileVersion")) << at;
    }
    // The running test program serves as a real file that carries no such version data.
    const auto self = pelx::executablePath();
    ASSERT_TRUE(self);
    EXPECT_FALSE(fileVersionString(*self, "FileVersion"));
}

class FileServicesTest : public pelx::testing::IsolatedTest {};

TEST_F(FileServicesTest, ProductCallsOnFiles) {
    const auto dir = tempDir() / "a" / "b";
    // EnsureDirectory makes at most the last level, and "a" does not exist yet; MakePath makes
    // both levels. On a directory that exists, EnsureDirectory succeeds.
    EXPECT_FALSE(EnsureDirectory(dir.c_str())) << "parent missing";
    EXPECT_TRUE(MakePath(dir.c_str()));
    EXPECT_TRUE(EnsureDirectory(dir.c_str()));
    EXPECT_FALSE(FileExists(dir.c_str())) << "a directory is no file";

    const auto exe = dir / "aol.exe";
    const Bytes image = programImage(versionInfo(0x409, 0x4B0));
    // The temporary stream closes at the end of the statement, so the whole image is on disk
    // before its size is asked for.
    std::ofstream(exe, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    EXPECT_TRUE(FileExists(exe.c_str()));
    EXPECT_EQ(FileSizeOf(exe.c_str()), static_cast<long long>(image.size()));
    EXPECT_EQ(FileSizeOf((dir / "none").c_str()), -1);

    // Room for four characters and the zero: "4.00.1234" is cut to "4.00", and the result is the
    // copied length 4, not the full 9.
    char buf[5];
    EXPECT_EQ(GetFileVersionString(exe.c_str(), "FileVersion", buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "4.00");

    // The tree delete removes a link to outside files, never what it names.
    const auto outside = tempDir() / "keep";
    std::filesystem::create_directory(outside);
    std::ofstream(outside / "precious.txt") << "x";
    // If the delete followed this link, it would take precious.txt with it.
    std::filesystem::create_directory_symlink(outside, dir / "link");
    EXPECT_TRUE(DeleteTree((tempDir() / "a").c_str()));
    EXPECT_FALSE(std::filesystem::exists(tempDir() / "a"));
    EXPECT_TRUE(std::filesystem::exists(outside / "precious.txt"));
}

}  // namespace
