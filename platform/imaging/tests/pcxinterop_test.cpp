// Black-and-white PCX and DCX as another program reads and writes them:
// ImageMagick's convert opens the kit's files, the kit opens convert's.
// Skipped where convert is not installed.

#include <gtest/gtest.h>

#include "pelx/testing/isolatedtest.h"
#include "testimages.h"

namespace pelx::imaging::test {
namespace {

constexpr PaletteEntry kBlack{0, 0, 0, 0}, kWhite{255, 255, 255, 0};

// Left half black, right half white, a white dot in the black and a black one
// in the white: an inverted or mirrored page cannot pass.
ImageRecord halfBlack(bool blackIsZero) {
    ImageRecord page;
    allocateImage(page, 61, 23, 1);
    page.palette[0] = blackIsZero ? kBlack : kWhite;
    page.palette[1] = blackIsZero ? kWhite : kBlack;
    for (int32_t y = 0; y < page.height; ++y)
        for (int32_t x = 0; x < page.width; ++x) {
            const bool black = ((x < 30) != (x == 5 && y == 5)) != (x == 45 && y == 7);
            const int index = black == blackIsZero ? 0 : 1;
            uint8_t* row = page.scanLine(y);
            const uint8_t bit = uint8_t(0x80 >> (x & 7));
            row[x / 8] = index ? uint8_t(row[x / 8] | bit) : uint8_t(row[x / 8] & ~bit);
        }
    return page;
}

class PcxInterop : public pelx::testing::IsolatedTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        if (!haveTool("convert"))
            GTEST_SKIP() << "ImageMagick's convert is not installed";
    }
    // What convert makes of `file` (frame `frame`), as the kit reads PNG.
    ImageRecord throughConvert(const std::filesystem::path& file, int frame) {
        const auto png = tempDir() / "seen.png";
        int status = -1;
        const std::string out = runTool(
            "convert", {file.string() + "[" + std::to_string(frame) + "]", "png:" + png.string()},
            &status);
        EXPECT_EQ(status, 0) << out;
        ImageRecord seen;
        EXPECT_EQ(loadFile(png, seen), kSuccess);
        return seen;
    }
};

std::string paletteName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "BlackIsIndex0" : "WhiteIsIndex0";
}

TEST_P(PcxInterop, KitPcxAndDcxOpenRightInConvert) {
    const ImageRecord page = halfBlack(GetParam());
    const auto pcx = tempDir() / "page.pcx", dcx = tempDir() / "pages.dcx";
    ASSERT_EQ(saveFile(pcx, page, {.format = kFormatPcx}), kSuccess);
    ImageRecord other = halfBlack(!GetParam());
    ASSERT_EQ(saveFile(dcx, other, {.format = kFormatDcx}), kSuccess);
    ASSERT_EQ(saveFile(dcx, page, {.format = kFormatDcx, .page = 2}), kSuccess);

    EXPECT_EQ(countDifferences(page, throughConvert(pcx, 0)), 0);
    EXPECT_EQ(countDifferences(other, throughConvert(dcx, 0)), 0);
    EXPECT_EQ(countDifferences(page, throughConvert(dcx, 1)), 0);
    // And the kit reads its own files back the same.
    ImageRecord back;
    ASSERT_EQ(loadFile(dcx, back, {.page = 2}), kSuccess);
    EXPECT_EQ(countDifferences(page, back), 0);
}

INSTANTIATE_TEST_SUITE_P(Palettes, PcxInterop, ::testing::Bool(), paletteName);

// convert writes a 1-bit PCX from a two-colour picture with its colour map as
// the header palette (here white, black: a page in fax order).
TEST_F(PcxInterop, ConvertsPcxOpensRightInTheKit) {
    const ImageRecord page = halfBlack(false);
    const auto bmp = tempDir() / "page.bmp", pcx = tempDir() / "theirs.pcx";
    ASSERT_EQ(saveFile(bmp, page, {.format = kFormatBmp}), kSuccess);
    int status = -1;
    const std::string out = runTool("convert", {bmp.string(), pcx.string()}, &status);
    ASSERT_EQ(status, 0) << out;
    const auto bytes = readBytes(pcx);
    ASSERT_GT(bytes.size(), 128u);
    ASSERT_EQ(bytes[3], 1) << "convert wrote more than one bit per plane";
    ASSERT_EQ(bytes[65], 1);
    ImageRecord read;
    ASSERT_EQ(loadFile(pcx, read), kSuccess);
    EXPECT_EQ(countDifferences(page, read), 0);
}

// Files of writers that leave the header palette empty, and files the kit
// wrote before (black, white in the header, bit 1 white), read as the header
// says.
TEST(PcxPolarity, HeaderPaletteDecidesAndAnEmptyOneMeansBitOneIsWhite) {
    ImageRecord page = halfBlack(true);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(saveToMemory(bytes, page, {.format = kFormatPcx}), kSuccess);
    // Written: white, black in the header; a black pixel is bit 1.
    EXPECT_EQ(bytes[16], 255);
    EXPECT_EQ(bytes[19], 0);
    ImageRecord read;
    ASSERT_EQ(loadFromMemory(bytes, read), kSuccess);
    EXPECT_EQ(countDifferences(page, read), 0);
    for (size_t i = 16; i < 16 + 48; ++i)
        bytes[i] = 0;  // no header palette: bit 1 is white
    ASSERT_EQ(loadFromMemory(bytes, read), kSuccess);
    EXPECT_EQ(pixelRgb(read, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(pixelRgb(read, 40, 0), 0x000000u);
    bytes[19] = bytes[20] = bytes[21] = 255;  // black, white: as before, bit 1 white
    ASSERT_EQ(loadFromMemory(bytes, read), kSuccess);
    EXPECT_EQ(pixelRgb(read, 0, 0), 0xFFFFFFu);
}

}  // namespace
}  // namespace pelx::imaging::test
