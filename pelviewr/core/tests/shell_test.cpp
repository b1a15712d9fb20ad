/*
 * Checks four separate helpers: the e-mail format chosen from a list item's text, the size
 * estimate made by saving to a scratch file, the call into the fax library when a preview ends,
 * and the reduction of 1-bit pages to grey. The estimate and fax tests work on real files in
 * temporary folders and judge by what is left on disk. The grey tests build small bit images whose
 * block averages can be worked out by hand.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "pelx/testing/isolatedtest.h"
#include "pelx/viewer/doctypes.h"
#include "pelx/viewer/emailestimate.h"

using namespace pelx::viewer;

namespace {

struct FormatCase {
    const char* item;
    int type;
    int saveFormat;
    int bits;
    int quality;
};
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.item;
}
class EmailFormatChoice : public ::testing::TestWithParam<FormatCase> {};

TEST_P(EmailFormatChoice, ByTheItemText) {
    const EmailFormat f = emailFormatFor(GetParam().item);
    EXPECT_EQ(f.type, GetParam().type);
    EXPECT_EQ(f.saveFormat, GetParam().saveFormat);
    EXPECT_EQ(f.bitsPerPixel, GetParam().bits);
    EXPECT_EQ(f.quality, GetParam().quality);
}

// Type and save format differ only for multi-page PCX, which is saved as plain PCX and whose text
// also contains "PCX". GIF alone gets 8 bits and JPEG alone a quality. Text that matches nothing
// gives type 0 but still 24 bits.
INSTANTIATE_TEST_SUITE_P(
    Table, EmailFormatChoice,
    ::testing::Values(FormatCase{"Bitmap (*.bmp)", kTypeBmp, kTypeBmp, 24, 0},
                      FormatCase{"Multi-page PCX (*.DCX)", kTypeMultiPcx, kTypePcx, 24, 0},
                      FormatCase{"FlashPix (*.fpx)", kTypeFpx, kTypeFpx, 24, 0},
                      FormatCase{"GIF (*.gif)", kTypeGif, kTypeGif, 8, 0},
                      FormatCase{"PDF document (*.pdf)", kTypePdf, kTypePdf, 24, 0},
                      FormatCase{"JPEG (*.jpg)", kTypeJpeg, kTypeJpeg, 24, 25},
                      FormatCase{"PCX (*.pcx)", kTypePcx, kTypePcx, 24, 0},
                      FormatCase{"TIFF (*.tif)", kTypeTiff, kTypeTiff, 24, 0},
                      FormatCase{"Portable Network Graphics", 0, 0, 24, 0}));

class SizeEstimate : public pelx::testing::IsolatedTest {};

TEST_F(SizeEstimate, ScratchFileIsNewPrivateAndGone) {
    const auto folder = tempDir() / "doc";
    std::filesystem::create_directories(folder);
    // Takes the obvious name in advance, so an estimate that saved to page.jpg would destroy this
    // file.
    std::ofstream(folder / "page.jpg") << "the user's own file";
    std::filesystem::path seen;
    // The callback stands in for the real save. It runs while the scratch file exists, so its
    // permissions and initial size have to be checked in here.
    const auto size = estimateSavedSize(folder, "jpg", [&](const std::filesystem::path& f) {
        seen = f;
        struct stat st {};
        EXPECT_EQ(::stat(f.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_size, 0);  // made by the estimate itself, empty
        // The temporary stream closes here, so all 1234 bytes are on disk before the callback
        // returns and the size is taken.
        std::ofstream(f, std::ios::binary) << std::string(1234, 'x');
        return 1;
    });
    ASSERT_TRUE(size);
    EXPECT_EQ(*size, 1234u);
    EXPECT_EQ(seen.parent_path(), folder);
    EXPECT_EQ(seen.extension(), ".jpg");
    EXPECT_NE(seen.filename(), "page.jpg");
    EXPECT_FALSE(std::filesystem::exists(seen));
    EXPECT_TRUE(std::filesystem::exists(folder / "page.jpg"));
    // One entry left, the user's file: the scratch file has gone and nothing else was added.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST_F(SizeEstimate, FailedSaveOrMissingFolderLeavesNothing) {
    const auto folder = tempDir() / "doc";
    std::filesystem::create_directories(folder);
    // The negative result marks a failed save: no size is returned, and the scratch file must
    // still be removed.
    EXPECT_FALSE(estimateSavedSize(folder, "tif", [](const auto&) { return -5; }));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 0);
    bool called = false;
    // Without the folder there is nowhere to make the scratch file, so the save must not even be
    // tried.
    EXPECT_FALSE(estimateSavedSize(tempDir() / "none", "tif", [&](const auto&) {
        called = true;
        return 1;
    }));
    EXPECT_FALSE(called);
}

}  // namespace

#include "pelx/module.h"
#include "pelx/resmodule.h"
#include "pelx/viewer/faxpreview.h"

namespace {

class FaxPreviewDone : public pelx::testing::IsolatedTest {
protected:
    // A program of its own beside a product ini that names the fax library.
    HINSTANCE program(const std::string& faxLine) {
        const auto dir = tempDir() / "prog";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "prodinfo.ini") << "[Module File Names]\n" << faxLine << "\n";
        // Only the path matters: the ini is found beside it, and no program file is created there.
        return GetModuleHandleForPath((dir / "pelvwr03").c_str());
    }
    // If no call was recorded the file does not exist, and the unopened stream yields an empty
    // string.
    std::string calls() {
        std::ifstream in(rootPath() / "faxctrl-calls.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(FaxPreviewDone, CallsTheLibraryOfTheModuleKey) {
    // The recorder library is looked for in the folder of the test executable, which the ini line
    // names as its last field.
    const auto bin = pelx::executablePath()->parent_path();
    std::filesystem::create_directories(rootPath());
    // Missing library or key: nothing is called.
    EXPECT_FALSE(notifyFaxPreviewDone(program("Other=x.so, , /nowhere"), 7, 1, "/a.dcx"));
    EXPECT_FALSE(
        notifyFaxPreviewDone(program("FaxCtrl=libnone.so, , " + bin.string()), 7, 1, "/a.dcx"));
    EXPECT_EQ(calls(), "");
    EXPECT_TRUE(notifyFaxPreviewDone(program("FaxCtrl=libpelvwr_faxrecorder.so, , " + bin.string()),
                                     42, 3, "/tmp/r.dcx"));
    // Exactly one line, so the two refused attempts before it left no record.
    EXPECT_EQ(calls(), "MVFCFaxPreviewDone 42 42 0 3 /tmp/r.dcx\n");
}

}  // namespace

#include "pelx/viewer/greyreduction.h"

namespace {

// By default index 0 is black; swapping the two entries makes a page of zero bits white, as in a
// fax.
pelx::imaging::ImageRecord bitImage(int w, int h, bool zeroIsWhite) {
    pelx::imaging::ImageRecord img;
    pelx::imaging::allocateImage(img, w, h, 1);
    if (zeroIsWhite)
        std::swap(img.palette[0], img.palette[1]);
    return img;
}

void setPixel(pelx::imaging::ImageRecord& img, int x, int y) {
    // The leftmost pixel is the highest bit of its byte: x = 8 goes to byte 1 with mask 0x80.
    img.scanLine(y)[x >> 3] |= uint8_t(0x80 >> (x & 7));
}

TEST(GreyReduction, ShareOfLightPixelsPerBlock) {
    // Default palette: index 0 black. A 4 x 4 block with 4 ones is a quarter light.
    auto img = bitImage(10, 6, false);
    for (int i = 0; i < 4; ++i)
        setPixel(img, i, 0);
    const GreyImage g = reduceToGrey(img, 4);
    ASSERT_EQ(g.width, 3);  // 10 / 4 rounded up: the edge block counts what it holds
    ASSERT_EQ(g.height, 2);
    // Four light pixels of 16 give 255 * 4 / 16 = 63, rounded down.
    EXPECT_EQ(g.pixels[0], 255 / 4);
    EXPECT_EQ(g.pixels[1], 0);
    // Palette with 0 white: an empty page is white, a set pixel dark.
    auto fax = bitImage(9, 9, true);
    setPixel(fax, 8, 8);
    const GreyImage f = reduceToGrey(fax, 3);
    EXPECT_EQ(f.pixels[0], 255);
    // The last 3 x 3 block has one dark pixel, leaving 8 of 9 light: 226.
    EXPECT_EQ(f.pixels.back(), 255 * 8 / 9);
}

TEST(GreyReduction, FactorAndRefusals) {
    // The factor is the whole part of 2480 / 400 = 6.2. It never falls below 1 here, even for a
    // page narrower than the target or a target of 0.
    EXPECT_EQ(reductionFactor(2480, 400), 6);
    EXPECT_EQ(reductionFactor(300, 400), 1);
    EXPECT_EQ(reductionFactor(100, 0), 1);
    pelx::imaging::ImageRecord grey;
    pelx::imaging::allocateImage(grey, 8, 8, 8);
    // Refusal shows as an empty pixel array: for a depth other than 1 bit, for an image without
    // content and for a factor of 0.
    EXPECT_TRUE(reduceToGrey(grey, 2).pixels.empty());
    EXPECT_TRUE(reduceToGrey(pelx::imaging::ImageRecord{}, 2).pixels.empty());
    auto one = bitImage(8, 8, false);
    EXPECT_TRUE(reduceToGrey(one, 0).pixels.empty());
}

}  // namespace
