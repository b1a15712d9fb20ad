// Allocation, copying, filling and growing image records.

#include <gtest/gtest.h>

#include "testimages.h"

namespace pelx::imaging::test {
namespace {

// Checks image records in memory: what allocation sets up for each depth, which sizes and depths
// it refuses, and how records are copied, freed, filled, resized and packed into a bitmap and
// back. Pixels lie in rows of bytesPerLine bytes; memoryRow counts them as stored, while scanLine
// counts from the top of the picture and so depends on the orientation field. Operations report a
// status, asserted wherever later lines rely on the result.
TEST(ImageRecord, AllocateSetsFieldsAndDefaultPalettes) {
    struct {
        int bpp, expectedBpp, stride, colors;
    } table[] = {{1, 1, 4, 2},    {4, 4, 8, 16},   {8, 8, 12, 256}, {16, 16, 24, 0},
                 {24, 24, 36, 0}, {32, 32, 48, 0}, {0, 8, 12, 256}};
    for (const auto& row : table) {
        ImageRecord image;
        // Set before allocating, to show that allocation leaves the resolution alone.
        image.xResolution = 300;
        ASSERT_EQ(allocateImage(image, 12, 3, row.bpp), kSuccess) << row.bpp;
        EXPECT_TRUE(image.allocated());
        EXPECT_EQ(image.bitsPerPixel, row.expectedBpp);
        EXPECT_EQ(image.bytesPerLine, row.stride) << row.bpp;
        EXPECT_EQ(image.colors, row.colors);
        EXPECT_EQ(image.xResolution, 300);  // kept
        EXPECT_EQ(image.pixels.size(), size_t(row.stride) * 3);
    }
    ImageRecord grey;
    ASSERT_EQ(allocateImage(grey, 2, 2, 0), kSuccess);
    EXPECT_TRUE(isGreyScale(grey));  // depth 0: an 8-bit grey page for scan rows
    EXPECT_EQ(grey.palette[200], (PaletteEntry{200, 200, 200, 0}));
}

TEST(ImageRecord, AllocateRefusesBadSizesAndDepths) {
    ImageRecord image;
    EXPECT_EQ(allocateImage(image, 0, 10, 8), kErrInvalidImageSize);
    EXPECT_EQ(allocateImage(image, 10, -1, 8), kErrInvalidImageSize);
    EXPECT_EQ(allocateImage(image, 70000, 10, 1), kErrInvalidImageSize);
    // Refused for the total and not for a side: 60000 rows of 180000 bytes. The error code differs
    // from that of a bad width or height.
    EXPECT_EQ(allocateImage(image, 60000, 60000, 24), kErrImageTooLarge);  // 10 GB
    EXPECT_EQ(allocateImage(image, 10, 10, 2), kErrInvalidParameter);
    EXPECT_FALSE(image.allocated());
    // 65535 * 32 = 2097120 bits, or 262140 bytes.
    EXPECT_EQ(bytesPerLineFor(65535, 32), 262140u);  // 64-bit sizes, no overflow
}

TEST(ImageRecord, FreeCopyFillAndGrow) {
    ImageRecord a = makePattern(9, 5, 24);
    ImageRecord b;
    ASSERT_EQ(copyImage(b, a), kSuccess);
    EXPECT_EQ(countDifferences(a, b), 0);
    freeImage(a);
    EXPECT_FALSE(a.allocated());
    EXPECT_TRUE(a.pixels.empty());
    // The refused copy must leave the target usable: b is filled successfully just below.
    EXPECT_EQ(copyImage(b, a), kErrNoImage);
    EXPECT_EQ(fillImage(a, 0), kErrNoImage);

    ASSERT_EQ(fillImage(b, 0x123456), kSuccess);
    EXPECT_EQ(pixelRgb(b, 8, 4), 0x123456u);
    ImageRecord pal;
    ASSERT_EQ(allocateImage(pal, 5, 5, 4), kSuccess);
    ASSERT_EQ(fillImage(pal, 0xFEFF01), kSuccess);  // nearest of the 16 colours: yellow
    EXPECT_EQ(pixelRgb(pal, 2, 2), 0xFFFF00u);

    // Growing keeps the rows already there; new rows are empty.
    ImageRecord scan = makePattern(10, 4, 8);
    // A separate copy of the rows, to compare with after the height has changed.
    ImageRecord before = scan;
    ASSERT_EQ(setImageHeight(scan, 9), kSuccess);
    EXPECT_EQ(scan.height, 9);
    // Compares the 10 pixel bytes of each row and leaves out the 2 padding bytes.
    for (int32_t y = 0; y < 4; ++y)
        EXPECT_TRUE(std::equal(scan.memoryRow(y), scan.memoryRow(y) + 10, before.memoryRow(y)));
    EXPECT_EQ(scan.memoryRow(8)[3], 0);
    ASSERT_EQ(setImageHeight(scan, 2), kSuccess);
    EXPECT_EQ(scan.height, 2);
    EXPECT_EQ(setImageHeight(scan, 0), kErrInvalidImageSize);
}

TEST(ImageRecord, ScanLineFollowsTheRowOrder) {
    ImageRecord image;
    ASSERT_EQ(allocateImage(image, 4, 3, 8), kSuccess);
    // Written by memory position, so changing only the orientation below moves the pixel from the
    // top of the picture to the bottom without touching the data.
    image.memoryRow(0)[0] = 7;
    EXPECT_EQ(image.scanLine(0)[0], 7);
    image.orientation = RowOrder::BottomUp;
    EXPECT_EQ(image.scanLine(2)[0], 7);  // memory row 0 is the bottom
    EXPECT_EQ(pixelRgb(image, 0, 2), 0x070707u);
}

TEST(ImageRecord, PackedBitmapRoundTrip) {
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        ImageRecord image = makePattern(13, 6, bpp);
        std::vector<uint8_t> dib;
        ASSERT_EQ(toPackedDib(image, dib), kSuccess);
        // A packed bitmap has no file header, so the info header's size of 40 is its first field.
        EXPECT_EQ(le32(dib, 0), 40u);  // starts with the info header
        ImageRecord back;
        ASSERT_EQ(fromPackedDib(dib, back), kSuccess) << bpp;
        EXPECT_EQ(back.bitsPerPixel, bpp);
        EXPECT_EQ(countDifferences(image, back), 0) << bpp;
    }
}

}  // namespace
}  // namespace pelx::imaging::test
