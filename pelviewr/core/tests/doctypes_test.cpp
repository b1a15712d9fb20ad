// Type codes, the save-depth table, the Save As filter indices and page folders.

#include <gtest/gtest.h>

#include <fstream>

#include "pelx/testing/isolatedtest.h"
#include "pelx/viewer/doctypes.h"
#include "pelx/viewer/pagefolder.h"

using namespace pelx::viewer;
namespace fs = std::filesystem;

namespace {

// Case is ignored, and the extension is sought in the last path component: "dir.tif/file" has none
// and gives -1, like an extension that isn't listed.
TEST(DocTypes, ExtensionsGiveTheirCodes) {
    const std::pair<const char*, int> cases[] = {
        {"a/template.cvr", 102},
        {"x.ANN", 101},
        {"x.pcx", 1},
        {"x.gif", 2},
        {"x.Tif", 3},
        {"x.bmp", 6},
        {"x.jpg", 10},
        {"x.fpx", 80},
        {"x.pcd", 57},
        {"x.dcx", 103},
        {"x.pdf", 104},
        {"x.png", -1},
        {"noext", -1},
        {"dir.tif/file", -1},
    };
    for (const auto& [path, code] : cases)
        EXPECT_EQ(typeFromExtension(path), code) << path;
}

// The first three fields are the input, the format asked for and the page's depth and greyness.
// The others are the choice expected for it.
struct SaveCase {
    int format, bpp;
    bool grey;
    int writeFormat, writeBpp, quality;
    bool convert;
};
// GoogleTest finds this overload by the type of its argument and uses it to describe a failing
// case, in place of the raw bytes of the struct.
void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << "format " << c.format << " from " << c.bpp << " bits";
}
class SaveDepth : public ::testing::TestWithParam<SaveCase> {};
TEST_P(SaveDepth, FollowsTheTable) {
    const SaveCase& c = GetParam();
    const SaveChoice s = saveChoiceFor(c.format, c.bpp, c.grey);
    // Stops here when the format is refused, as the remaining fields would then only add
    // misleading failures.
    ASSERT_TRUE(s.supported);
    EXPECT_EQ(s.writeFormat, c.writeFormat);
    EXPECT_EQ(s.bitsPerPixel, c.writeBpp);
    EXPECT_EQ(s.quality, c.quality);
    EXPECT_EQ(s.convertTo8, c.convert);
}
// The format written can differ from the one asked for: 3 at 1 bit becomes 29, but at 4 bits stays
// 3. For format 10 an 8-bit page stays at 8 bits if grey and goes to 24 otherwise. Formats 6 and
// 55 keep 32 bits, while 3, 56 and 80 drop to 24. The conversion flag is expected for format 2
// from 24 bits, not from 8.
INSTANTIATE_TEST_SUITE_P(
    Formats, SaveDepth,
    ::testing::Values(
        SaveCase{1, 24, false, 1, 24, 0, false}, SaveCase{1, 16, false, 1, 8, 0, false},
        SaveCase{103, 1, false, 1, 1, 0, false}, SaveCase{56, 32, false, 56, 24, 0, false},
        SaveCase{2, 24, false, 2, 8, 0, true}, SaveCase{2, 8, false, 2, 8, 0, false},
        SaveCase{3, 1, false, 29, 1, 0, false}, SaveCase{3, 32, false, 3, 24, 0, false},
        SaveCase{3, 4, false, 3, 4, 0, false}, SaveCase{4, 1, false, 4, 8, 0, false},
        SaveCase{6, 32, false, 6, 32, 0, false}, SaveCase{10, 8, true, 10, 8, 25, false},
        SaveCase{10, 8, false, 10, 24, 25, false}, SaveCase{10, 1, false, 10, 24, 25, false},
        SaveCase{80, 32, false, 80, 24, 0, false}, SaveCase{11, 1, false, 11, 24, 25, false},
        SaveCase{15, 4, false, 15, 8, 0, false}, SaveCase{16, 24, false, 16, 8, 0, false},
        SaveCase{17, 4, false, 17, 1, 0, false}, SaveCase{22, 8, false, 22, 24, 2, false},
        SaveCase{27, 24, false, 27, 1, 0, false}, SaveCase{52, 8, false, 52, 1, 0, false},
        SaveCase{55, 4, false, 55, 1, 0, false}, SaveCase{55, 32, false, 55, 32, 0, false}));

// 57 is a code that typeFromExtension returns for .pcd, so a type known by its extension can still
// be refused for saving.
TEST(DocTypes, UnknownFormatsAreRefused) {
    for (int f : {0, 5, 12, 30, 57, 99})
        EXPECT_FALSE(saveChoiceFor(f, 24, false).supported) << f;
}

TEST(DocTypes, FilterIndicesBothWays) {
    // The page count matters for type 1: one page selects its own entry, 5, but three pages select
    // entry 4, which stands for type 103.
    EXPECT_EQ(initialFilterIndex(1, 1), 5);
    EXPECT_EQ(initialFilterIndex(1, 3), 4);
    EXPECT_EQ(initialFilterIndex(2, 1), 7);
    EXPECT_EQ(initialFilterIndex(17, 1), 2);
    EXPECT_EQ(initialFilterIndex(6, 1), 3);
    EXPECT_EQ(initialFilterIndex(10, 1), 6);
    EXPECT_EQ(initialFilterIndex(80, 1), 8);
    EXPECT_EQ(initialFilterIndex(102, 1), 1);
    EXPECT_EQ(initialFilterIndex(103, 2), 9);
    // The types in filter order for one page and for several. The two lists differ in their first
    // three places and agree from the fourth on.
    const int one[] = {102, 3, 6, 103, 1, 10, 2, 80};
    const int more[] = {3, 103, 1, 103, 1, 10, 2, 80};
    // Filter indices start at 1, hence the i - 1 into the arrays. Index 9 is past the end and
    // gives kTypeUnknown.
    for (int i = 1; i <= 8; ++i) {
        EXPECT_EQ(typeFromFilterIndex(i, 1), one[i - 1]) << i;
        EXPECT_EQ(typeFromFilterIndex(i, 2), more[i - 1]) << i;
    }
    EXPECT_EQ(typeFromFilterIndex(9, 1), kTypeUnknown);
    EXPECT_TRUE(holdsSeveralPages(3));
    EXPECT_TRUE(holdsSeveralPages(103));
    EXPECT_FALSE(holdsSeveralPages(1));
    EXPECT_FALSE(holdsSeveralPages(6));
}

class PageFolderTest : public pelx::testing::IsolatedTest {
protected:
    fs::path folder() const { return tempDir() / "job7"; }
    // Creates the folder on first use. The content is one letter and no image, so the counts below
    // can rest on file names alone.
    void touch(const char* name) {
        fs::create_directories(folder());
        std::ofstream(folder() / name) << "x";
    }
};

// The two class-one files together count as one page and CL2PG001 adds the second. The text file,
// class 7 and the name with a two-digit page number add nothing.
TEST_F(PageFolderTest, ClassOneCountsAsOnePage) {
    for (const char* n : {"CL1PG001.tif", "CL1PG002.tif", "CL2PG001.tif", "notes.txt",
                          "CL7PG001.tif", "CL2PG01.tif"})
        touch(n);
    const PageFolderPath p = parsePageFolderPath(folder().string());
    EXPECT_EQ(countPageFolderPages(p), 2);
    // With a class given, the files of that class are counted one by one: two for class one, one
    // for class two.
    EXPECT_EQ(countPageFolderPages(p, 1), 2);
    EXPECT_EQ(countPageFolderPages(p, 2), 1);
    EXPECT_EQ(pageFolderFile(p, 1), folder() / "CL1PG001.tif");
    EXPECT_EQ(pageFolderFile(p, 2), folder() / "CL2PG001.tif");
    EXPECT_EQ(pageFolderFile(p, 3), std::nullopt);
}

TEST_F(PageFolderTest, ASuffixPicksTheClassOnePage) {
    touch("CL1PG001.tif");
    touch("cl1pg002.TIF");
    // The ".2" is taken off the folder name and selects the second class-one file as page 1. Names
    // match in any case, and the path comes back as the file is spelled on disk.
    const PageFolderPath p = parsePageFolderPath(folder().string() + ".2");
    EXPECT_EQ(p.folder, folder());
    EXPECT_EQ(p.classOnePage, 2);
    EXPECT_EQ(pageFolderFile(p, 1), folder() / "cl1pg002.TIF");
    EXPECT_EQ(parsePageFolderPath(folder().string() + ".0").classOnePage, 0);
}

// Both paths give a count of 0, so a caller can tell an ordinary file from a page folder by the
// count.
TEST_F(PageFolderTest, AFileOrAMissingFolderIsNoPageFolder) {
    touch("letter.tif");
    EXPECT_EQ(countPageFolderPages(parsePageFolderPath((folder() / "letter.tif").string())), 0);
    EXPECT_EQ(countPageFolderPages(parsePageFolderPath((tempDir() / "none").string())), 0);
}

}  // namespace
