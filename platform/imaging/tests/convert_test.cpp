// Depth conversions, the grey-scale test, resizing and fax resizing.

#include <gtest/gtest.h>

#include "testimages.h"

namespace pelx::imaging::test {
namespace {

// A horizontal grey ramp 0..255 in a 24-bit image.
ImageRecord greyRamp(int32_t width, int32_t height) {
    ImageRecord image;
    EXPECT_EQ(allocateImage(image, width, height, 24), kSuccess);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // Width must be at least 2, or this divides by zero. At width 256 the value equals x;
            // at width 16 it is x * 17.
            auto v = uint8_t(x * 255 / (width - 1));
            std::fill_n(image.scanLine(y) + x * 3, 3, v);
        }
    return image;
}

double meanLuminance(const ImageRecord& image) {
    // Adds up only the lowest colour byte, which stands for the brightness as long as the image is
    // grey and its channels are equal.
    double sum = 0;
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            sum += pixelRgb(image, x, y) & 0xFF;
    return sum / (double(image.width) * image.height);
}

TEST(Convert, ThresholdToBlackAndWhite) {
    // At this width the column number is the grey value, so columns 99 and 100 test both sides of
    // the threshold: a pixel equal to it turns white.
    ImageRecord image = greyRamp(256, 2);
    ASSERT_EQ(convertToBlackWhite(image, 100), kSuccess);
    EXPECT_EQ(image.bitsPerPixel, 1);
    EXPECT_EQ(pixelRgb(image, 99, 0), 0u);
    EXPECT_EQ(pixelRgb(image, 100, 0), 0xFFFFFFu);
    // 300 lies outside the range of a byte, so it can never be a grey level.
    EXPECT_EQ(convertToBlackWhite(image, 300), kErrInvalidParameter);
}

TEST(Convert, ErrorDiffusionKeepsTheAverageTone) {
    // A flat 25% grey: thresholding makes it all black, diffusion about a
    // quarter white.
    ImageRecord image;
    ASSERT_EQ(allocateImage(image, 64, 64, 24), kSuccess);
    ASSERT_EQ(fillImage(image, 0x404040), kSuccess);
    // Copied before either conversion, so both start from the same grey.
    ImageRecord thresholded = image;
    ASSERT_EQ(convertToBlackWhite(thresholded), kSuccess);
    EXPECT_EQ(meanLuminance(thresholded), 0.0);
    ASSERT_EQ(convertToBlackWhiteDithered(image), kSuccess);
    EXPECT_EQ(image.bitsPerPixel, 1);
    // 0x40 is 64 of 255. Keeping that tone with only 0 and 255 needs about a quarter of the pixels
    // white, for a mean near 64.
    EXPECT_NEAR(meanLuminance(image), 64.0, 6.0);
}

TEST(Convert, GreyAndTrueColour) {
    ImageRecord colour = makePattern(20, 10, 24);
    ImageRecord grey = colour;
    ASSERT_EQ(convertToGrey8(grey), kSuccess);
    EXPECT_EQ(grey.bitsPerPixel, 8);
    EXPECT_TRUE(isGreyScale(grey));
    uint32_t c = pixelRgb(colour, 5, 5), g = pixelRgb(grey, 5, 5);
    // The weights add up to 1000, and the 500 rounds to nearest. Pure red gives 76245 + 500, which
    // divides down to 76.
    int expected =
        (299 * int(c >> 16) + 587 * int((c >> 8) & 0xFF) + 114 * int(c & 0xFF) + 500) / 1000;
    EXPECT_EQ(int(g & 0xFF), expected);

    for (int bpp : {1, 4, 8}) {
        ImageRecord small = makePattern(20, 10, bpp);
        ImageRecord wide = small;
        ASSERT_EQ(convertTo24(wide), kSuccess);
        EXPECT_EQ(wide.bitsPerPixel, 24);
        // Widening must keep every colour exactly, so no difference is allowed here or on the way
        // back.
        EXPECT_EQ(countDifferences(small, wide), 0) << bpp;
        // And back: the optimised palette finds the same few colours again.
        ASSERT_EQ(convertColors(wide, bpp, kConvertOptimizedPalette), kSuccess);
        EXPECT_EQ(countDifferences(small, wide), 0) << bpp;
    }
}

TEST(Convert, PaletteReductions) {
    ImageRecord photo = makeGradient(64, 64, 24);
    // maxMean is the largest average difference from the original a reduction may show. It is
    // looser for the fixed palettes, which cannot adapt to the picture.
    struct {
        const char* what;
        int bpp;
        uint32_t flags;
        double maxMean;
    } table[] = {
        {"optimised 8", 8, kConvertOptimizedPalette, 6.0},
        {"optimised 8 dithered", 8, kConvertOptimizedPalette | kConvertDither, 6.0},
        {"fixed 8", 8, 0, 16.0},
        {"fixed 4 dithered", 4, kConvertDither, 60.0},
        {"to 16", 16, kConvertTrueColour, 4.0},
    };
    for (const auto& row : table) {
        ImageRecord image = photo;
        ASSERT_EQ(convertColors(image, row.bpp, row.flags), kSuccess) << row.what;
        EXPECT_EQ(image.bitsPerPixel, row.bpp);
        double mean = 0;
        // Only the mean matters here; the returned count is ignored.
        countDifferences(photo, image, 255, &mean);
        EXPECT_LT(mean, row.maxMean) << row.what;
    }
    // A caller's palette: every pixel takes one of its colours.
    std::vector<PaletteEntry> two = {{0, 0, 255, 0}, {255, 0, 0, 0}};
    ImageRecord image = photo;
    ASSERT_EQ(convertColors(image, 8, kConvertUserPalette, two), kSuccess);
    EXPECT_EQ(image.colors, 2);
    EXPECT_EQ(pixelRgb(image, 63, 0), 0xFF0000u);  // red corner
    // Asking for a caller's palette without giving one is an error, with no default put in its
    // place.
    EXPECT_EQ(convertColors(image, 8, kConvertUserPalette, {}), kErrInvalidPalette);
}

TEST(Convert, GreyScaleTestLooksAtTheColoursInUse) {
    ImageRecord image;
    ASSERT_EQ(allocateImage(image, 4, 4, 8), kSuccess);
    image.palette[9] = {0, 0, 255, 0};  // a colour no pixel uses
    EXPECT_TRUE(isGreyScale(image));
    // One pixel now uses the coloured entry, which is enough to change the answer.
    image.scanLine(1)[1] = 9;
    EXPECT_FALSE(isGreyScale(image));
    ImageRecord rgb = greyRamp(16, 2);
    EXPECT_TRUE(isGreyScale(rgb));
    // Changes one byte of a black pixel from 0 to 1. The test allows no tolerance, so the smallest
    // tint counts as colour.
    rgb.scanLine(1)[0] = 1;
    EXPECT_FALSE(isGreyScale(rgb));
    EXPECT_FALSE(isGreyScale(ImageRecord{}));
}

TEST(Resize, NearestAndResampled) {
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        ImageRecord image = makePattern(30, 20, bpp);
        ImageRecord doubled = image;
        ASSERT_EQ(resizeImage(doubled, 60, 40), kSuccess);
        EXPECT_EQ(doubled.bitsPerPixel, bpp);
        // At double size each source pixel covers a 2 by 2 block, so (21, 13) halves to (10, 6).
        // The next check does the same for the last pixel, where reading past the edge would show.
        EXPECT_EQ(pixelRgb(doubled, 21, 13), pixelRgb(image, 10, 6)) << bpp;
        EXPECT_EQ(pixelRgb(doubled, 59, 39), pixelRgb(image, 29, 19)) << bpp;
    }
    // Area averaging of a black and white checkerboard gives mid grey.
    ImageRecord board;
    ASSERT_EQ(allocateImage(board, 8, 8, 24), kSuccess);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            if ((x + y) % 2)
                std::fill_n(board.scanLine(y) + x * 3, 3, 255);
    // Each output pixel covers a 4 by 4 block with 8 white and 8 black pixels, an average of
    // 127.5, hence the tolerance of 1.
    ASSERT_EQ(resizeImage(board, 2, 2, ResizeMethod::Resample), kSuccess);
    EXPECT_NEAR(int(pixelRgb(board, 1, 1) & 0xFF), 128, 1);
    ImageRecord image = makePattern(4, 4, 8);
    EXPECT_EQ(resizeImage(image, 0, 5), kErrInvalidImageSize);
}

TEST(FaxResize, ThinLinesSurviveReduction) {
    // A 300 dpi page with one-pixel lines, reduced to the 1728-pixel fax width.
    ImageRecord page;
    ASSERT_EQ(allocateImage(page, 2480, 300, 1), kSuccess);
    // Index 0 is white and 1 is black, so setting a bit draws. The highest bit is the leftmost
    // pixel: column 1001 is bit 0x40 of byte 125.
    page.palette[0] = {255, 255, 255, 0};
    page.palette[1] = {0, 0, 0, 0};
    for (int32_t x = 0; x < 2480; ++x)
        page.scanLine(101)[x / 8] |= uint8_t(0x80 >> (x % 8));
    for (int32_t y = 0; y < 300; ++y)
        page.scanLine(y)[1001 / 8] |= uint8_t(0x80 >> (1001 % 8));
    auto blackAt = [](const ImageRecord& im, int x, int y) { return pixelRgb(im, x, y) == 0; };

    ImageRecord fax = page;
    ASSERT_EQ(faxResize(fax, 1728, 200, 3), kSuccess);
    EXPECT_EQ(fax.bitsPerPixel, 1);
    // Follows each line to its scaled place: column 1001 goes to 697 and row 101 to 67, both
    // rounded down. A single gap in either line makes its count fall short.
    int rowHits = 0, columnHits = 0;
    for (int32_t y = 0; y < 200; ++y)
        rowHits += blackAt(fax, 1001 * 1728 / 2480, y);
    for (int32_t x = 0; x < 1728; ++x)
        columnHits += blackAt(fax, x, 101 * 200 / 300);
    EXPECT_EQ(rowHits, 200);      // the vertical line is unbroken
    EXPECT_EQ(columnHits, 1728);  // and so is the horizontal one

    // Plain nearest-pixel resizing drops lines that fall between samples.
    ImageRecord plain = page;
    // Three source rows shrink to one and only one of them is sampled, so row 101 can vanish
    // entirely.
    ASSERT_EQ(resizeImage(plain, 1728, 100), kSuccess);
    int widest = 0;
    for (int32_t y = 0; y < 100; ++y) {
        int black = 0;
        for (int32_t x = 0; x < 1728; ++x)
            black += blackAt(plain, x, y);
        // Keeps the blackest row. Had the horizontal line been sampled, this would be close to
        // 1728.
        widest = std::max(widest, black);
    }
    EXPECT_LT(widest, 10);  // only the vertical line's pixels
}

TEST(FaxResize, DeeperImagesResizePlainly) {
    // A 24-bit image goes through faxResize without being reduced to black and white.
    ImageRecord image = makePattern(20, 20, 24);
    ASSERT_EQ(faxResize(image, 10, 10), kSuccess);
    EXPECT_EQ(image.bitsPerPixel, 24);
    EXPECT_EQ(image.width, 10);
}

}  // namespace
}  // namespace pelx::imaging::test
