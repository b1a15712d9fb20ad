// Halftone, colour separation, blending, outlines and the dither choices of
// the depth conversion, on small pages, pixel by pixel.

#include <gtest/gtest.h>

#include "pelx/imaging/convert.h"
#include "pelx/imaging/effects.h"
#include "pelx/imaging/kitresult.h"

using namespace pelx::imaging;

namespace {

// Checks the colour operations against values worked out by hand. The pages are mostly flat fills
// made by filled, so an expected pixel follows from one colour, and blackCount sums up a screen or
// dither where single pixels are not fixed. The operations replace or change the record they are
// given, apart from the separation, which writes to an array of planes and leaves its source
// alone.
ImageRecord filled(int w, int h, uint32_t rgb, int bpp = 24) {
    ImageRecord image;
    EXPECT_EQ(allocateImage(image, w, h, 24), kSuccess);
    EXPECT_EQ(fillImage(image, rgb), kSuccess);
    if (bpp != 24) {
        EXPECT_EQ(convertColors(image, bpp, bpp > 8 ? kConvertTrueColour : 0), kSuccess);
    }
    return image;
}

// Counts exact black; the mask drops the top byte, which carries no colour here.
int blackCount(const ImageRecord& image) {
    int n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            n += (pixelRgb(image, x, y) & 0xFFFFFF) == 0;
    return n;
}

TEST(Halftone, DotsGrowWithDarknessOnBothScreens) {
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        // Starts below zero so that white, with no black pixel at all, still passes the strict
        // comparison.
        int last = -1;
        for (uint32_t v : {255u, 192u, 128u, 64u, 0u}) {
            // The product copies the level into all three channels: 192 becomes 0xC0C0C0.
            ImageRecord image = filled(32, 32, v * 0x010101u);
            ASSERT_EQ(halftone(image, type, 4500), kSuccess);
            ASSERT_EQ(image.bitsPerPixel, 1);
            const int black = blackCount(image);
            EXPECT_GT(black, last) << v;
            last = black;
            if (v == 255) {
                EXPECT_EQ(black, 0);
            }
            if (v == 0) {
                EXPECT_EQ(black, 32 * 32);
            }
        }
    }
    // At 0 degrees the print screen repeats every 8 pixels both ways, with a
    // dot at the cell centre.
    ImageRecord image = filled(16, 16, 0x808080);
    ASSERT_EQ(halftone(image, 0, 0), kSuccess);
    // The 16 pixel page holds two full periods each way, so x + 8 and y + 8 stay inside it.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint32_t p = pixelRgb(image, x, y);
            EXPECT_EQ(p, pixelRgb(image, x + 8, y));
            EXPECT_EQ(p, pixelRgb(image, x, y + 8));
        }
    EXPECT_EQ(pixelRgb(image, 4, 4) & 0xFFFFFF, 0u);
    EXPECT_EQ(pixelRgb(image, 0, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(halftone(image, 2, 0), kErrInvalidParameter);
    EXPECT_EQ(halftone(image, 0, 36000), kErrInvalidParameter);
}

TEST(ColourSeparation, EachSpaceGivesItsPlanes) {
    // One pixel of (255, 128, 0): an orange.
    const struct {
        int space;
        std::vector<int> planes;
    } cases[] = {
        {0, {255, 128, 0}},  {1, {0, 127, 255, 0}},
        {2, {21, 255, 255}},  // hue 30 degrees of 360 -> 21
        {3, {21, 128, 255}}, {4, {0, 127, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.space);
        ImageRecord image = filled(2, 1, 0xFF8000);
        // Room for the largest case, the four planes of space 1.
        ImageRecord planes[4];
        // Stops the test on a wrong count before the loop below indexes the planes.
        ASSERT_EQ(colourSeparationPlanes(c.space), int(c.planes.size()));
        ASSERT_EQ(separateColours(image, c.space, planes), kSuccess);
        for (std::size_t i = 0; i < c.planes.size(); ++i) {
            ASSERT_EQ(planes[i].bitsPerPixel, 8);
            // Reads the second pixel; the tolerance of 1 leaves room for rounding.
            EXPECT_NEAR(planes[i].scanLine(0)[1], c.planes[i], 1) << i;
        }
        EXPECT_EQ(pixelRgb(image, 0, 0), 0xFF8000u);  // the source stays
    }
    // Black in CMYK is all key.
    ImageRecord black = filled(1, 1, 0), planes[4];
    // The shared darkness moves wholly into the fourth plane, so the first stays at 0.
    ASSERT_EQ(separateColours(black, 1, planes), kSuccess);
    EXPECT_EQ(planes[0].scanLine(0)[0], 0);
    EXPECT_EQ(planes[3].scanLine(0)[0], 255);
    EXPECT_EQ(separateColours(black, 5, planes), kErrInvalidParameter);
}

TEST(BlendImages, ModesOverTheCommonPart) {
    // Average rounds up in green: (255 + 64) / 2 = 159.5 gives 0xA0. Add stops at 255 there, while
    // red is 0xA0 + 0x20 = 0xC0.
    const struct {
        BlendMode mode;
        uint32_t expected;
    } cases[] = {
        {BlendMode::Copy, 0x204060}, {BlendMode::Average, 0x60A040}, {BlendMode::Add, 0xC0FF80}};
    for (const auto& c : cases) {
        ImageRecord page = filled(4, 3, 0xA0FF20);
        // Narrower but taller than the page, so the common part is 2 x 3 and the picture's last
        // two rows fall away.
        const ImageRecord picture = filled(2, 5, 0x204060);
        ASSERT_EQ(blendImages(page, picture, c.mode), kSuccess);
        EXPECT_EQ(pixelRgb(page, 1, 2), c.expected);
        EXPECT_EQ(pixelRgb(page, 2, 0), 0xA0FF20u);  // outside the picture
        EXPECT_EQ(page.width, 4);
    }
    // A grey page takes the picture's brightness.
    ImageRecord grey;
    ASSERT_EQ(allocateImage(grey, 2, 2, 8), kSuccess);
    ASSERT_EQ(blendImages(grey, filled(2, 2, 0xFFFFFF), BlendMode::Copy), kSuccess);
    EXPECT_EQ(grey.scanLine(1)[1], 255);
}

TEST(EdgeDetect, FlatIsBlackAnEdgeIsBright) {
    ImageRecord image;
    ASSERT_EQ(allocateImage(image, 4, 1, 8), kSuccess);
    const uint8_t values[] = {0, 0, 100, 100};
    std::copy(values, values + 4, image.scanLine(0));
    ASSERT_EQ(edgeDetect(image), kSuccess);
    // The two pixels beside the step show its height of 100. The outer ones have nothing to differ
    // from, and the border must not count as an edge.
    const uint8_t expected[] = {0, 100, 100, 0};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(image.scanLine(0)[x], expected[x]) << x;
}

TEST(ConvertColors, DitherChoicesBelowNineBits) {
    // Mid grey to 1 bit: no dither gives one colour, both dithers about half.
    const struct {
        uint32_t flags;
        int minBlack, maxBlack;
    } cases[] = {{kConvertOptimizedPalette, 0, 0},
                 {kConvertOptimizedPalette | kConvertDither, 100, 156},
                 {kConvertOptimizedPalette | kConvertOrderedDither, 120, 136}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        ImageRecord image = filled(16, 16, 0x808080);
        ASSERT_EQ(convertColors(image, 1, c.flags), kSuccess);
        const int black = blackCount(image);
        EXPECT_GE(black, c.minBlack);
        EXPECT_LE(black, c.maxBlack);
    }
    // The ordered screen repeats every 8 pixels.
    ImageRecord image = filled(16, 16, 0x606060);
    ASSERT_EQ(convertColors(image, 4, kConvertOrderedDither), kSuccess);
    // Compares along the diagonal, one period right and one down together.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(pixelRgb(image, x, y), pixelRgb(image, x + 8, y + 8));
}

}  // namespace
