// Auto level: each channel's range stretched on its own.

#include <gtest/gtest.h>

#include "pelx/imaging/effects.h"
#include "pelx/imaging/kitresult.h"

using namespace pelx::imaging;

TEST(AutoLevel, StretchesEachChannelAndTakesOutACast) {
    // Yellowed paper (red 240, green 230, blue 180) with dark grey print
    // (60, 55, 40): each channel's ends become 0 and 255.
    ImageRecord image;
    ASSERT_EQ(allocateImage(image, 10, 10, 24), kSuccess);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            uint8_t* p = image.scanLine(y) + 3 * x;
            const bool ink = x < 3;
            p[2] = ink ? 60 : 240, p[1] = ink ? 55 : 230, p[0] = ink ? 40 : 180;
        }
    const RegionMask right = RegionMask::rectangle(5, 0, 5, 10);
    ImageRecord regionOnly = image;
    ASSERT_EQ(autoLevel(image), kSuccess);
    EXPECT_EQ(pixelRgb(image, 9, 9), 0xFFFFFFu);
    EXPECT_EQ(pixelRgb(image, 0, 0), 0x000000u);
    // A region of plain paper has no range to stretch: unchanged.
    ASSERT_EQ(autoLevel(regionOnly, &right), kSuccess);
    EXPECT_EQ(pixelRgb(regionOnly, 9, 9), 0xF0E6B4u);
    // 1-bit pages are left alone; no pixels is an error.
    ImageRecord fax;
    ASSERT_EQ(allocateImage(fax, 8, 1, 1), kSuccess);
    fax.pixels[0] = 0x0F;
    ASSERT_EQ(autoLevel(fax), kSuccess);
    EXPECT_EQ(fax.pixels[0], 0x0F);
    ImageRecord none;
    EXPECT_NE(autoLevel(none), kSuccess);
}
