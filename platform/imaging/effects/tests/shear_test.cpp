// Shear on small pages, pixel by pixel, at the depths the kit holds.

#include <gtest/gtest.h>

#include "pelx/imaging/convert.h"
#include "pelx/imaging/effects.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/transform.h"

using namespace pelx::imaging;

namespace {

// A 3 x 4 grey page whose pixel (x, y) is 10 * (y * 3 + x) + 10.
ImageRecord numbered(RowOrder order = RowOrder::TopDown) {
    // The order is chosen before the allocation, so the rows are written under the order the test
    // runs with.
    ImageRecord image;
    image.orientation = order;
    EXPECT_EQ(allocateImage(image, 3, 4, 8), kSuccess);
    // Values run from 10 to 120, all different and none equal to the fill of 255, so a misplaced
    // pixel shows.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            image.scanLine(y)[x] = uint8_t(10 * (y * 3 + x) + 10);
    return image;
}

// Puts each row into one string, so a failed comparison prints the page as a small table. It reads
// one byte per pixel and therefore fits 8-bit pages.
std::vector<std::string> rows(const ImageRecord& image) {
    std::vector<std::string> out;
    for (int y = 0; y < image.height; ++y) {
        std::string line;
        for (int x = 0; x < image.width; ++x)
            line += (x ? " " : "") + std::to_string(image.scanLine(y)[x]);
        out.push_back(line);
    }
    return out;
}

TEST(Shear, HorizontalAndVerticalAt45DegreesBothWays) {
    // tan 45 = 1: each row moves one pixel more than the row above it.
    const struct {
        int angle;
        bool horizontal;
        std::vector<std::string> expected;
    } cases[] = {
        {4500,
         true,
         {"10 20 30 255 255 255", "255 40 50 60 255 255", "255 255 70 80 90 255",
          "255 255 255 100 110 120"}},
        {-4500,
         true,
         {"255 255 255 10 20 30", "255 255 40 50 60 255", "255 70 80 90 255 255",
          "100 110 120 255 255 255"}},
        {4500,
         false,
         {"10 255 255", "40 20 255", "70 50 30", "100 80 60", "255 110 90", "255 255 120"}},
        {0, true, {"10 20 30", "40 50 60", "70 80 90", "100 110 120"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        // Both row orders must give the same picture, so a shear that followed memory order would
        // lean the wrong way in one of them.
        for (RowOrder order : {RowOrder::TopDown, RowOrder::BottomUp}) {
            ImageRecord image = numbered(order);
            // Set to an unusual value to see that it survives the change of size.
            image.xResolution = 200;
            ASSERT_EQ(shear(image, c.angle, c.horizontal, 0xFFFFFF), kSuccess);
            EXPECT_EQ(rows(image), c.expected);
            EXPECT_EQ(image.orientation, order);
            EXPECT_EQ(image.xResolution, 200);
        }
    }
}

TEST(Shear, AnglesBeyond45AreRefusedAndLeaveTheImage) {
    // 4501 is the first angle past the limit. 18000 has a tangent of 0, so a check on the tangent
    // alone would let it through.
    for (int angle : {4501, -4501, 9000, -9000, 18000}) {
        ImageRecord image = numbered();
        EXPECT_EQ(shear(image, angle, true, 0xFFFFFF), kErrInvalidParameter) << angle;
        EXPECT_EQ(image.width, 3);
    }
    ImageRecord empty;
    // The angle is valid here, so the refusal can come only from the empty image.
    EXPECT_EQ(shear(empty, 100, true, 0), kErrNoImage);
}

TEST(Shear, EveryDepthKeepsItsPixelsAndFillsWithTheNearestColour) {
    for (int bpp : {1, 4, 16, 24, 32}) {
        SCOPED_TRACE(bpp);
        ImageRecord image;
        // Nine pixels make a 1-bit row run into a second byte, and the shear widens it to ten.
        ASSERT_EQ(allocateImage(image, 9, 2, 24), kSuccess);
        for (int x = 0; x < 9; ++x)  // black and white stripes on row 0, row 1 black
            for (int c = 0; c < 3; ++c)
                image.scanLine(0)[x * 3 + c] = x % 2 ? 255 : 0;
        ASSERT_EQ(convertColors(image, bpp, bpp > 8 ? kConvertTrueColour : 0), kSuccess);
        ASSERT_EQ(shear(image, 4500, true, 0xFFFFFF), kSuccess);
        ASSERT_EQ(image.width, 10);
        ASSERT_EQ(image.bitsPerPixel, bpp);
        for (int x = 0; x < 10; ++x) {
            // Row 0 stays in place and gets the fill at x = 9; row 1 moves right by one and gets
            // it at x = 0.
            EXPECT_EQ(pixelRgb(image, x, 0) & 0xFFFFFF, x == 9 || x % 2 ? 0xFFFFFFu : 0u) << x;
            EXPECT_EQ(pixelRgb(image, x, 1) & 0xFFFFFF, x == 0 ? 0xFFFFFFu : 0u) << x;
        }
    }
}

}  // namespace

namespace {

TEST(RotateImage, RightAnglesMatchTheLosslessTurnsAtEveryDepth) {
    for (int bpp : {1, 4, 8, 24}) {
        SCOPED_TRACE(bpp);
        ImageRecord image;
        ASSERT_EQ(allocateImage(image, 5, 3, 24), kSuccess);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                for (int c = 0; c < 3; ++c)
                    image.scanLine(y)[x * 3 + c] = (x + y) % 2 ? 255 : 0;
        // A 5 x 3 checkerboard looks the same after half a turn. This one white corner breaks the
        // symmetry, so a rotation that did nothing would be noticed at 180 degrees.
        image.scanLine(0)[0] = image.scanLine(0)[1] = image.scanLine(0)[2] = 255;
        ASSERT_EQ(convertColors(image, bpp, bpp == 8 ? kConvertOptimizedPalette : 0), kSuccess);
        for (int degrees : {90, 180, 270}) {
            ImageRecord turned = image, expected = image;
            // rotateImage takes hundredths of a degree, rotateImageRight whole degrees.
            ASSERT_EQ(rotateImage(turned, degrees * 100, true, 0xFFFFFF), kSuccess);
            ASSERT_EQ(rotateImageRight(expected, degrees), kSuccess);
            // The sizes must agree first, because the loop reads both pages with the same
            // coordinates.
            ASSERT_EQ(turned.width, expected.width);
            ASSERT_EQ(turned.height, expected.height);
            for (int y = 0; y < turned.height; ++y)
                for (int x = 0; x < turned.width; ++x)
                    EXPECT_EQ(pixelRgb(turned, x, y), pixelRgb(expected, x, y))
                        << degrees << " at " << x << "," << y;
        }
    }
}

TEST(RotateImage, EnlargesToTheBoundingBoxWithFilledCorners) {
    ImageRecord image;
    ASSERT_EQ(allocateImage(image, 100, 50, 24), kSuccess);
    ASSERT_EQ(fillImage(image, 0x000000), kSuccess);
    ImageRecord kept = image;
    ASSERT_EQ(rotateImage(image, 3000, true, 0xFFFFFF), kSuccess);
    // 100 * cos 30 + 50 * sin 30 = 111.6 and 100 * sin 30 + 50 * cos 30 = 93.3, both rounded up.
    EXPECT_EQ(image.width, 112);
    EXPECT_EQ(image.height, 94);
    for (auto [x, y] : {std::pair{0, 0}, {111, 0}, {0, 93}, {111, 93}})
        EXPECT_EQ(pixelRgb(image, x, y), 0xFFFFFFu);
    EXPECT_EQ(pixelRgb(image, 56, 47), 0u);
    // Without enlarging, the size stays and the page's own corner is now outside the turned
    // picture, so it takes the fill.
    ASSERT_EQ(rotateImage(kept, 3000, false, 0xFFFFFF), kSuccess);
    EXPECT_EQ(kept.width, 100);
    EXPECT_EQ(pixelRgb(kept, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(rotateImage(kept, 36001, true, 0), kErrInvalidParameter);
}

}  // namespace
