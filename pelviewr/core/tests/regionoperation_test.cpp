// The geometric image operations on small pages compared pixel by pixel with
// the page they must give, on the whole page and inside a region, at every
// depth; a failed step leaves the page as it was.

#include "pelx/viewer/regionoperation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "letterpage.h"
#include "pelx/imaging/convert.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/transform.h"

using namespace pelx::imaging;
using namespace pelx::viewer;

namespace {

// The horizontal resolution is set to 200 while the vertical one stays at 100, so a turn that
// forgets to swap them is noticed. The depth check is an EXPECT because an ASSERT can't be used in
// a function that returns a value.
ImageRecord page(const std::vector<std::string>& rows, int bpp,
                 RowOrder order = RowOrder::TopDown) {
    ImageRecord image = pelx::testing::letterPage(rows, 1, bpp, order);
    image.xResolution = 200;
    EXPECT_EQ(image.bitsPerPixel, bpp);
    return image;
}

std::vector<std::string> picture(const ImageRecord& image) {
    return pelx::testing::lettersOf(image);
}

// Wider than high and without symmetry, so the five operations give five different pictures. Being
// black and white, it survives the conversion to 1 bit.
const std::vector<std::string> kPage{"#...", "##..", "###."};

struct TurnCase {
    std::string name;
    int type;
    std::vector<std::string> expected;
};

class WholePageTest : public ::testing::TestWithParam<std::tuple<TurnCase, int, RowOrder>> {};

TEST_P(WholePageTest, GivesTheExpectedPage) {
    const auto& [c, bpp, order] = GetParam();
    ImageRecord image = page(kPage, bpp, order);
    int r = kSuccess;
    switch (c.type) {
        case kRegionFlip:
            r = flipImage(image);
            break;
        case kRegionMirror:
            r = mirrorImage(image);
            break;
        default:
            // Relies on the codes for 90, 180 and 270 degrees being consecutive: the first gives
            // 90 * 1, the third 90 * 3.
            r = rotateImageRight(image, 90 * (c.type - kRegionRotate90 + 1));
    }
    ASSERT_EQ(r, kSuccess);
    EXPECT_EQ(picture(image), c.expected);
    EXPECT_EQ(image.bitsPerPixel, bpp);
    const bool quarter = c.type == kRegionRotate90 || c.type == kRegionRotate270;
    EXPECT_EQ(image.xResolution, quarter ? 100 : 200);  // resolutions turn with the page
}

// Turning right makes the first column, read from the bottom up, the new top row: "###" from
// kPage, then "##." from the second column.
const TurnCase kTurns[] = {
    {"Flip", kRegionFlip, {"###.", "##..", "#..."}},
    {"Mirror", kRegionMirror, {"...#", "..##", ".###"}},
    {"Rotate90", kRegionRotate90, {"###", "##.", "#..", "..."}},
    {"Rotate180", kRegionRotate180, {".###", "..##", "...#"}},
    {"Rotate270", kRegionRotate270, {"...", "..#", ".##", "###"}},
};

// Five operations, six depths and two row orders make 60 tests. Both orders must show the same
// picture, as the rows are read through the image and not straight from memory.
INSTANTIATE_TEST_SUITE_P(
    Depths, WholePageTest,
    ::testing::Combine(::testing::ValuesIn(kTurns), ::testing::Values(1, 4, 8, 16, 24, 32),
                       ::testing::Values(RowOrder::TopDown, RowOrder::BottomUp)),
    [](const auto& info) {
        // Builds names such as "Flip_1_top". GoogleTest needs them unique and made of letters,
        // digits and underscores.
        return std::get<0>(info.param).name + "_" + std::to_string(std::get<1>(info.param)) +
               (std::get<2>(info.param) == RowOrder::TopDown ? "_top" : "_bottom");
    });

TEST(RegionOperation, FlipAndMirrorInsideARegionOnly) {
    for (int bpp : {1, 8, 24}) {
        ImageRecord image = page({"#.....", "##....", "###...", "......"}, bpp);
        // Right and bottom are exclusive, so this covers columns and rows 0 to 2. "#.." becomes
        // "..#" there, while the rest of the page stays white.
        RegionOperationResult r = runRegionOperation(image, PixelRect{0, 0, 3, 3}, kRegionMirror);
        ASSERT_EQ(r.result, kSuccess) << bpp;
        EXPECT_EQ(picture(image),
                  (std::vector<std::string>{"..#...", ".##...", "###...", "......"}));
        EXPECT_EQ(r.region, (PixelRect{0, 0, 3, 3}));
        // Works on the page already mirrored, so the rows expected below are those of the mirrored
        // picture in reverse order.
        r = runRegionOperation(image, PixelRect{0, 0, 3, 3}, kRegionFlip);
        EXPECT_EQ(picture(image),
                  (std::vector<std::string>{"###...", ".##...", "..#...", "......"}));
    }
}

TEST(RegionOperation, TurnedRegionIsCentredOnTheOldRectangle) {
    // A 4 x 2 region turned becomes 2 x 4, centred: one column in, one row up.
    ImageRecord image = page({"......", "......", ".####.", ".#....", "......", "......"}, 24);
    const RegionOperationResult r =
        runRegionOperation(image, PixelRect{1, 2, 5, 4}, kRegionRotate90);
    ASSERT_EQ(r.result, kSuccess);
    // Both rectangles have their centre at (3, 3). The turned block is "##", ".#", ".#", ".#" in
    // columns 2 and 3. In the third row the old black pixels in columns 1 and 4 lie outside it and
    // remain, which gives ".#.##.".
    EXPECT_EQ(r.region, (PixelRect{2, 1, 4, 5}));
    // The old region's pixels outside the new rectangle stay; inside, the turn.
    EXPECT_EQ(picture(image), (std::vector<std::string>{"......", "..##..", ".#.##.", ".#.#..",
                                                        "...#..", "......"}));
}

// The region is cut to the page before the operation: columns 0 and 1 remain and the black pixel
// moves to column 1. Mirrored over the full seven columns from -5 to 1, it would land at -4, off
// the page.
TEST(RegionOperation, RegionAtThePageEdgeIsClipped) {
    ImageRecord image = page({"#..", "...", "..."}, 24);
    const RegionOperationResult r =
        runRegionOperation(image, PixelRect{-5, -5, 2, 1}, kRegionMirror);
    ASSERT_EQ(r.result, kSuccess);
    EXPECT_EQ(picture(image), (std::vector<std::string>{".#.", "...", "..."}));
}

TEST(RegionOperation, GreyOperationMatchesThePageDepthBack) {
    ImageRecord image = page({"rgb", "..."}, 24);
    // The region takes in the red and the green pixel and leaves out the blue one. The part turned
    // grey has to return to 24 bits before it can go back into the page.
    RegionOperationResult r = runRegionOperation(image, PixelRect{0, 0, 2, 1}, kRegionGrey);
    ASSERT_EQ(r.result, kSuccess);
    EXPECT_EQ(image.bitsPerPixel, 24);
    const uint32_t red = pixelRgb(image, 0, 0);
    EXPECT_EQ(red & 0xFF, (red >> 8) & 0xFF);     // grey now
    EXPECT_EQ(pixelRgb(image, 2, 0), 0x0000FFu);  // outside the region: still blue
    // On a 1-bit page the grey operation does nothing and reports nothing.
    ImageRecord fax = page({"#.", ".#"}, 1);
    // A copy of the whole record, so the pixels can be compared after the call.
    const ImageRecord before = fax;
    r = runRegionOperation(fax, PixelRect{0, 0, 2, 2}, kRegionGrey);
    EXPECT_EQ(r.result, kSuccess);
    EXPECT_EQ(r.context, 0);
    EXPECT_EQ(fax.pixels, before.pixels);
}

TEST(RegionOperation, FailedStepStopsTheSequenceAndLeavesThePage) {
    ImageRecord image = page(kPage, 24);
    const std::vector<uint8_t> before = image.pixels;
    // The operation scribbles over its copy and then fails: nothing of the
    // half-made copy may reach the page.
    const RegionOperationResult r = runRegionOperation(
        image, PixelRect{0, 0, 3, 2},
        [](ImageRecord& part) {
            // Spoils the part before failing, since an operation that failed without touching
            // anything would prove nothing about the page.
            fillImage(part, 0xFF0000);
            return kErrNoMemory;
        },
        800605);
    EXPECT_EQ(r.result, kErrNoMemory);
    // The context number given with the operation comes back with its error, so the caller can
    // tell which step failed.
    EXPECT_EQ(r.context, 800605);
    EXPECT_EQ(image.pixels, before);
    // A region outside the page fails at its first step.
    const RegionOperationResult outside =
        runRegionOperation(image, PixelRect{10, 10, 20, 20}, kRegionFlip);
    EXPECT_NE(outside.result, kSuccess);
    // For a region wholly off the page the exact error is left open, but the context must name the
    // bounds step.
    EXPECT_EQ(outside.context, kCtxRegionBounds);
    EXPECT_EQ(image.pixels, before);
}

TEST(Transform, CombineThroughAMaskAndClipped) {
    ImageRecord dst = page({"....", "....", "...."}, 8);
    ImageRecord src = page({"##", "##"}, 8);
    // Placed at (3, 2) on a 4 x 3 page, the source has one pixel on the page, its top left one.
    // Its mask value is 1, so it is drawn, and the other three are clipped.
    ASSERT_EQ(combineImage(dst, 3, 2, src, {1, 0, 1, 1}), kSuccess);
    EXPECT_EQ(picture(dst), (std::vector<std::string>{"....", "....", "...#"}));
    ImageRecord other = page({"#"}, 24);
    // The source has 24 bits and the target 8; combining does not convert between depths.
    EXPECT_EQ(combineImage(dst, 0, 0, other), kErrUnsupportedDepth);
    EXPECT_EQ(rotateImageRight(dst, 45), kErrInvalidParameter);
    ImageRecord part;
    // The rectangle starts at (5, 5), beyond the 4 x 3 page, so nothing is left to copy and an
    // error comes back instead of an empty image.
    EXPECT_EQ(copyImageRect(part, dst, 5, 5, 2, 2), kErrInvalidImageSize);
}

}  // namespace
