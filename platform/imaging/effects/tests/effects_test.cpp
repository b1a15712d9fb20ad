// Each effect on a small page, compared with the page it must give; the
// depths and regions handled by the shared base.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pelx/imaging/convert.h"
#include "pelx/imaging/effects.h"
#include "pelx/imaging/kitresult.h"

using namespace pelx::imaging;

namespace {

// Applies the effects to tiny pages whose results can be worked out on paper. The helpers grey and
// colour build the pages, the effect changes the record in place, and greyAt or shown reads it
// back. greyAt takes the raw byte and fits 8-bit pages, while shown goes through the palette or
// the packed channels and so serves all the depths used here. A parameterised test covers effects
// that map one value to another; the others look at regions, neighbourhoods, noise and refused
// arguments.
ImageRecord grey(int w, int h, uint8_t value) {
    ImageRecord image;
    EXPECT_EQ(allocateImage(image, w, h, 8), kSuccess);
    std::fill(image.pixels.begin(), image.pixels.end(), value);
    return image;
}

// Writes the 24-bit bytes in the order blue, green, red. Other depths come from convertColors, so
// a test at 4, 16 or 32 bits starts from a page the kit itself produced.
ImageRecord colour(int w, int h, uint8_t r, uint8_t g, uint8_t b, int bpp = 24) {
    ImageRecord image;
    EXPECT_EQ(allocateImage(image, w, h, 24), kSuccess);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = image.scanLine(y) + x * 3;
            p[0] = b, p[1] = g, p[2] = r;
        }
    if (bpp != 24) {
        EXPECT_EQ(convertColors(image, bpp, kConvertTrueColour), kSuccess);
    }
    return image;
}

uint8_t greyAt(const ImageRecord& image, int x, int y) {
    return image.scanLine(y)[x];
}

// The colour a pixel shows, whatever the depth: 0xRRGGBB.
uint32_t shown(const ImageRecord& image, int x, int y) {
    const uint8_t* row = image.scanLine(y);
    switch (image.bitsPerPixel) {
        case 24:
            return uint32_t(row[x * 3 + 2]) << 16 | uint32_t(row[x * 3 + 1]) << 8 | row[x * 3];
        case 16: {
            // The low byte comes first, then five bits each for red, green and blue from the top,
            // with the highest bit unused.
            const unsigned v = row[x * 2] | (row[x * 2 + 1] << 8);
            // Repeats the top bits in the low ones so that full scale stays full: 31 becomes 248 |
            // 7 = 255, where a plain shift would stop at 248.
            auto widen = [](unsigned c) { return (c << 3) | (c >> 2); };
            return widen((v >> 10) & 31) << 16 | widen((v >> 5) & 31) << 8 | widen(v & 31);
        }
        case 32:
            return uint32_t(row[x * 4 + 2]) << 16 | uint32_t(row[x * 4 + 1]) << 8 | row[x * 4];
        default: {
            // Pixels are packed from the high end: at 4 bits an even x is the upper nibble, and at
            // 1 bit x = 3 is bit 4 of the first byte.
            int index = image.bitsPerPixel == 8   ? row[x]
                        : image.bitsPerPixel == 4 ? ((x & 1) ? row[x / 2] & 15 : row[x / 2] >> 4)
                                                  : (row[x / 8] >> (7 - x % 8)) & 1;
            const PaletteEntry& e = image.palette[std::size_t(index)];
            return uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | e.blue;
        }
    }
}

// One grey value before and the value it must become. The name ends up in the test's name, so it
// must be unique and hold only letters, digits and underscores.
struct PointCase {
    const char* name;
    std::function<int(ImageRecord&)> effect;
    uint8_t before, after;
};
void PrintTo(const PointCase& c, std::ostream* os) {
    *os << c.name;
}

class GreyPointEffect : public ::testing::TestWithParam<PointCase> {};

TEST_P(GreyPointEffect, MapsEveryValue) {
    ImageRecord image = grey(3, 2, GetParam().before);
    ASSERT_EQ(GetParam().effect(image), kSuccess);
    // One channel is enough, since these pages are grey.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(shown(image, x, y) & 0xFF, GetParam().after);
}

// Brightness 500 adds half of 255: 100 + 127.5 gives 228. The contrast values fit a pivot of
// 127.5: 127.5 + 32.5 * 2 gives 193 and 127.5 - 27.5 * 0.5 gives 114. Gamma 200 is a square root:
// 255 * sqrt(64 / 255) gives 128. Five posterize levels lie 63.75 apart, so 100 goes to the third,
// 127.5, shown as 128. The intensity cases take a value inside the range and the first one above
// it.
INSTANTIATE_TEST_SUITE_P(
    Values, GreyPointEffect,
    ::testing::Values(
        PointCase{"brightness_up", [](ImageRecord& i) { return brightness(i, 500); }, 100, 228},
        PointCase{"brightness_full_down", [](ImageRecord& i) { return brightness(i, -1000); }, 200,
                  0},
        PointCase{"contrast_up", [](ImageRecord& i) { return contrast(i, 500); }, 160, 193},
        PointCase{"contrast_down", [](ImageRecord& i) { return contrast(i, -500); }, 100, 114},
        PointCase{"contrast_full", [](ImageRecord& i) { return contrast(i, 1000); }, 130, 255},
        PointCase{"gamma_two", [](ImageRecord& i) { return gammaCorrect(i, 200); }, 64, 128},
        PointCase{"gamma_one", [](ImageRecord& i) { return gammaCorrect(i, 100); }, 77, 77},
        PointCase{"posterize_low", [](ImageRecord& i) { return posterize(i, 2); }, 127, 0},
        PointCase{"posterize_high", [](ImageRecord& i) { return posterize(i, 2); }, 128, 255},
        PointCase{"posterize_five", [](ImageRecord& i) { return posterize(i, 5); }, 100, 128},
        PointCase{"invert", [](ImageRecord& i) { return invertColours(i); }, 30, 225},
        PointCase{"intensity_inside", [](ImageRecord& i) { return intensityDetect(i, 100, 150); },
                  120, 255},
        PointCase{"intensity_outside", [](ImageRecord& i) { return intensityDetect(i, 100, 150); },
                  151, 0},
        PointCase{"saturation_on_grey", [](ImageRecord& i) { return saturation(i, 800); }, 90, 90},
        PointCase{"hue_on_grey", [](ImageRecord& i) { return hue(i, 120); }, 90, 90}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Effects, HueAndSaturationTurnColours) {
    ImageRecord red = colour(2, 2, 255, 0, 0);
    ASSERT_EQ(hue(red, 120), kSuccess);
    EXPECT_EQ(shown(red, 1, 1), 0x00FF00u);
    // Continues from the green page above: 120 - 240 is -120, the same hue as 240, which is blue.
    ASSERT_EQ(hue(red, -240), kSuccess);
    EXPECT_EQ(shown(red, 0, 0), 0x0000FFu);
    ImageRecord orange = colour(2, 2, 255, 128, 0);
    ASSERT_EQ(saturation(orange, -1000), kSuccess);
    const uint32_t c = shown(orange, 0, 0);
    // Full desaturation must make the channels equal; the grey level itself is left open.
    EXPECT_EQ(c >> 16, (c >> 8) & 0xFF);
    EXPECT_EQ(c >> 16, c & 0xFF);
}

TEST(Effects, RegionLimitsTheChange) {
    ImageRecord image = colour(6, 4, 10, 20, 30);
    // Covers columns 2 and 3 of rows 1 and 2. Inside, 10, 20, 30 turn to 245, 235, 225, which is
    // 0xF5EBE1.
    const RegionMask r = RegionMask::rectangle(2, 1, 2, 2);
    ASSERT_EQ(invertColours(image, &r), kSuccess);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(shown(image, x, y), r.contains(x, y) ? 0xF5EBE1u : 0x0A141Eu)
                << x << "," << y;
}

TEST(Effects, OneBitPagesKeepTheirPaletteInsideARegion) {
    ImageRecord page;
    ASSERT_EQ(allocateImage(page, 16, 4, 1), kSuccess);  // all index 0: black
    // A copy, to compare with after the call. Pixels outside the region share the palette, so
    // turning it would change them too.
    const auto palette = page.palette;
    const RegionMask r = RegionMask::rectangle(0, 0, 8, 4);
    ASSERT_EQ(invertColours(page, &r), kSuccess);
    EXPECT_EQ(page.palette, palette);
    EXPECT_EQ(shown(page, 3, 2), 0xFFFFFFu);
    EXPECT_EQ(shown(page, 12, 2), 0x000000u);
    // Without a region the palette itself turns.
    ASSERT_EQ(invertColours(page), kSuccess);
    // The left half was already turned once, so the second inversion brings it back to black while
    // the right half becomes white.
    EXPECT_EQ(shown(page, 3, 2), 0x000000u);
    EXPECT_EQ(shown(page, 12, 2), 0xFFFFFFu);
}

TEST(Effects, DeeperAndPaletteColourPagesWorkAtTheirDepth) {
    // Black raised by the full 1000 must reach pure white at each depth, and the two columns
    // outside the region must stay black.
    for (int bpp : {4, 16, 32}) {
        ImageRecord image = colour(4, 4, 0, 0, 0, bpp);
        const RegionMask r = RegionMask::rectangle(0, 0, 2, 4);
        ASSERT_EQ(brightness(image, 1000, &r), kSuccess) << bpp;
        EXPECT_EQ(image.bitsPerPixel, bpp);
        EXPECT_EQ(shown(image, 1, 1), 0xFFFFFFu) << bpp;
        EXPECT_EQ(shown(image, 3, 1), 0x000000u) << bpp;
    }
}

TEST(Effects, NeighbourhoodFilters) {
    // A single white dot on black.
    auto dot = [] {
        ImageRecord i = grey(5, 5, 0);
        i.scanLine(2)[2] = 255;
        return i;
    };
    ImageRecord a = dot();
    ASSERT_EQ(averageFilter(a, 3), kSuccess);
    // 255 / 9 = 28.3. The 3 x 3 window around (1, 1) still reaches the dot, the one around (0, 0)
    // does not.
    EXPECT_EQ(greyAt(a, 2, 2), 28);
    EXPECT_EQ(greyAt(a, 1, 1), 28);
    EXPECT_EQ(greyAt(a, 0, 0), 0);
    ImageRecord m = dot();
    ASSERT_EQ(medianFilter(m, 3), kSuccess);
    // One white value among nine never becomes the median.
    EXPECT_EQ(greyAt(m, 2, 2), 0);
    ImageRecord e = grey(4, 4, 90);
    ASSERT_EQ(emboss(e, 2, 500), kSuccess);
    EXPECT_EQ(greyAt(e, 1, 1), 128) << "a flat picture embosses to middle grey";
    ImageRecord s = dot();
    ASSERT_EQ(sharpen(s, 500), kSuccess);
    // Both results sit at the ends of the range: the dot cannot exceed 255 and its darkened
    // neighbour cannot fall below 0.
    EXPECT_EQ(greyAt(s, 2, 2), 255);
    EXPECT_EQ(greyAt(s, 1, 2), 0);
    ImageRecord soft = dot();
    ASSERT_EQ(sharpen(soft, -1000), kSuccess);
    // The same value as the 3 x 3 average above, so the lowest setting is a full blur.
    EXPECT_EQ(greyAt(soft, 2, 2), 28);
    ImageRecord tiles = grey(4, 2, 0);
    tiles.scanLine(0)[0] = 200, tiles.scanLine(1)[1] = 200;
    ASSERT_EQ(mosaic(tiles, 2), kSuccess);
    // The left tile averages (200 + 200 + 0 + 0) / 4 = 100; the right tile holds no light pixel
    // and stays 0.
    EXPECT_EQ(greyAt(tiles, 0, 0), 100);
    EXPECT_EQ(greyAt(tiles, 1, 1), 100);
    EXPECT_EQ(greyAt(tiles, 2, 0), 0);
}

TEST(Effects, DespeckleCleansAFaxPageAndKeepsItsLines) {
    ImageRecord page;
    ASSERT_EQ(allocateImage(page, 24, 12, 1), kSuccess);
    std::fill(page.pixels.begin(), page.pixels.end(), 0xFF);  // index 1: white
    // Clears a single bit: x = 4 gives 0x80 >> 4 = 0x08, so the byte is masked with 0xF7.
    auto black = [&](int x, int y) { page.scanLine(y)[x / 8] &= uint8_t(~(0x80 >> (x % 8))); };
    black(4, 4);  // a speck
    for (int x = 10; x < 20; ++x)
        for (int y = 5; y < 8; ++y)
            black(x, y);  // a line three pixels thick
    ASSERT_EQ(despeckle(page), kSuccess);
    EXPECT_EQ(shown(page, 4, 4), 0xFFFFFFu);
    EXPECT_EQ(shown(page, 15, 6), 0x000000u);
    // In a 3 x 3 window the corner has 4 black pixels out of 9, so a plain majority vote would
    // erase it.
    EXPECT_EQ(shown(page, 10, 5), 0x000000u) << "a line's corner stays";
    EXPECT_EQ(page.bitsPerPixel, 1);
}

TEST(Effects, NoiseIsRepeatableAndLevelZeroChangesNothing) {
    // a and b receive the same noise, while c stays untouched as the reference until the last
    // step.
    ImageRecord a = colour(16, 16, 128, 128, 128), b = a, c = a;
    ASSERT_EQ(addNoise(a, 300, 0), kSuccess);
    ASSERT_EQ(addNoise(b, 300, 0), kSuccess);
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_NE(a.pixels, c.pixels);
    ImageRecord redOnly = c;
    ASSERT_EQ(addNoise(redOnly, 300, 1), kSuccess);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(shown(redOnly, x, y) & 0xFFFF, 0x8080u);
    ASSERT_EQ(addNoise(c, 0, 0), kSuccess);
    EXPECT_EQ(c.pixels, colour(16, 16, 128, 128, 128).pixels);
}

TEST(Effects, FillPaintsTheRegion) {
    ImageRecord image = colour(4, 4, 0, 0, 0);
    const RegionMask r = RegionMask::rectangle(1, 1, 2, 2);
    ASSERT_EQ(fillColour(image, 255, 0, 0, &r), kSuccess);
    EXPECT_EQ(shown(image, 1, 2), 0xFF0000u);
    EXPECT_EQ(shown(image, 0, 0), 0u);
}

TEST(Effects, BadArgumentsAndMissingImagesChangeNothing) {
    ImageRecord image = grey(4, 4, 77);
    // Compared once after all the refusals, so a call that altered the page and then failed would
    // show.
    const auto before = image.pixels;
    EXPECT_EQ(brightness(image, 1001), kErrInvalidParameter);
    EXPECT_EQ(gammaCorrect(image, 0), kErrInvalidParameter);
    EXPECT_EQ(posterize(image, 1), kErrInvalidParameter);
    EXPECT_EQ(medianFilter(image, 16), kErrInvalidParameter);
    EXPECT_EQ(emboss(image, 8, 100), kErrInvalidParameter);
    EXPECT_EQ(intensityDetect(image, 200, 100), kErrInvalidParameter);
    RegionMask broken = RegionMask::rectangle(0, 0, 2, 2);
    // One entry short, the mask no longer matches its rectangle and must be refused rather than
    // read past its end.
    broken.mask.pop_back();
    EXPECT_EQ(invertColours(image, &broken), kErrInvalidParameter);
    EXPECT_EQ(image.pixels, before);
    ImageRecord empty;
    EXPECT_EQ(invertColours(empty), kErrNoImage);
    EXPECT_EQ(averageFilter(empty, 3), kErrNoImage);
}

}  // namespace
