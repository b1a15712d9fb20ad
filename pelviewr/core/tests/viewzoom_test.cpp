// The page view's arithmetic: zoom steps, fits, limits, the measurement text
// and the thumbnail strip's geometry.

#include "pelx/viewer/viewzoom.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pelx::viewer;

TEST(ViewZoom, ZoomInAndOutFrom100StopAtTheLimits) {
    std::vector<int> in{100};
    while (in.size() < 10)
        in.push_back(zoomInStep(in.back()));
    EXPECT_EQ(in, (std::vector<int>{100, 150, 225, 337, 505, 757, 1135, 1600, 1600, 1600}));
    std::vector<int> out{100};
    while (out.size() < 10)
        out.push_back(zoomOutStep(out.back()));
    EXPECT_EQ(out, (std::vector<int>{100, 66, 44, 29, 19, 12, 8, 5, 5, 5}));
}

TEST(ViewZoom, ApplyZoomNeverReachesTheArithmeticOutOfRange) {
    // A fit in a window of no size gives 0; a huge percent overflowed the
    // page rectangle.
    EXPECT_EQ(clampApplyZoom(0), 1);
    EXPECT_EQ(clampApplyZoom(-7), 1);
    EXPECT_EQ(clampApplyZoom(2000), 1600);
    EXPECT_EQ(clampApplyZoom(INT32_MAX), 1600);
    const ScaledSize s = scaledPageSize(65535, 65535, 1600);
    EXPECT_EQ(s.width, 1048560);  // computed in 64 bits
}

struct FitCase {
    int64_t w, h, areaW, areaH;
    int expected;
};

class FitZoomTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitZoomTest, LargestZoomThatFits) {
    const FitCase c = GetParam();
    EXPECT_EQ(fitZoom(c.w, c.h, c.areaW, c.areaH), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, FitZoomTest,
    ::testing::Values(FitCase{1600, 2200, 800, 600, 27},      // portrait: by height
                      FitCase{2200, 1600, 800, 600, 36},      // landscape: 36 % gives 576 high
                      FitCase{2200, 1600, 800, 500, 31},      // landscape lowered until it fits
                      FitCase{1700, 2200, 100, 5000, 5},      // portrait lowered for the width
                      FitCase{10, 10, 100000, 100000, 1600},  // small page: the top
                      FitCase{2550, 3300, 0, 0, 1},           // no area: never 0
                      FitCase{0, 3300, 800, 600, 1}));        // a page of width 0

TEST(ViewZoom, OtherFits) {
    EXPECT_EQ(fitWidthZoom(100, 2000), 2000);                  // not clamped here...
    EXPECT_EQ(clampApplyZoom(fitWidthZoom(100, 2000)), 1600);  // ...but before use
    EXPECT_EQ(fitWidthZoom(0, 2000), 100);
    EXPECT_EQ(fitInWindowZoom(100000, 100000, 800, 600), 1);
    EXPECT_EQ(fitInWindowZoom(1000, 2000, 800, 600), 30);
    EXPECT_EQ(fitInWindowZoom(1000, 2000, 0, 0), 1);
    // True size: the screen's pixels per inch over the page's.
    EXPECT_EQ(trueSizeZoom(96, 300), 32);
    EXPECT_EQ(trueSizeZoom(192, 300), 64);
    EXPECT_EQ(trueSizeZoom(96, 96), 100);
    EXPECT_EQ(trueSizeZoom(96, 0), 100);
}

TEST(ViewZoom, ScaledSidesStayWithin16Bits) {
    EXPECT_EQ(limitZoomToCoordinates(40000, 100, 100), 81);  // 81.9 rounded, less 1
    EXPECT_EQ(limitZoomToCoordinates(100, 40000, 100), 81);
    EXPECT_EQ(limitZoomToCoordinates(2550, 3300, 100), 100);
    EXPECT_EQ(limitZoomToCoordinates(40000, 60000, 100), 54);  // width, then height
    const ScaledSize s = scaledPageSize(1700, 2201, 50);
    EXPECT_EQ(s.width, 850);
    EXPECT_EQ(s.height, 1101);  // 1100.5 to the nearest
}

TEST(ViewZoom, MeasurementTextInBothSystems) {
    // 600 x 300 pixels at 300 dpi: 2 x 1 inches, 5.08 x 2.54 cm.
    EXPECT_EQ(measurementText("%.2f x %.2f in", true, 600, 300, 300, 300), "2.00 x 1.00 in");
    EXPECT_EQ(measurementText("%.2f x %.2f cm", false, 600, 300, 300, 300), "5.08 x 2.54 cm");
    EXPECT_EQ(measurementText("%.1f x %.1f cm", false, 600, 300, 300, 150), "5.1 x 5.1 cm");
    // At most 30 characters.
    EXPECT_LE(measurementText("Width %.6f inches, height %.6f inches", true, 1, 1, 3, 3).size(),
              30u);
}

TEST(ViewZoom, MeasurementFormatWithOtherConversionsIsNotUsed) {
    for (const char* bad : {"%s x %s", "%n%n", "%.2f", "%.2f %.2f %.2f", "%d x %d", "%.2f x %*f",
                            "%999999f x %f", ""})
        EXPECT_EQ(measurementText(bad, true, 600, 300, 300, 300), "2.00 x 1.00") << bad;
    EXPECT_EQ(measurementText("%.2f%% x %.2f", true, 600, 300, 300, 300), "2.00% x 1.00");
    EXPECT_EQ(measurementText("%.2f x %.2f", true, 600, 300, 0, 0), "0.00 x 0.00");
}

TEST(ViewZoom, ThumbnailGeometry) {
    const ThumbRect third = thumbnailRect(3, true);
    EXPECT_EQ(third.left, 273);
    EXPECT_EQ(third.right, 375);
    EXPECT_EQ(third.top, 35);
    EXPECT_EQ(third.bottom, 160);
    const ThumbRect down = thumbnailRect(2, false);
    EXPECT_EQ(down.left, 23);
    EXPECT_EQ(down.top, 195);
    EXPECT_EQ(thumbnailStripSize(10, true).width, 1273);
    EXPECT_EQ(thumbnailStripSize(10, true).height, 180);
    EXPECT_EQ(thumbnailStripSize(10, false).height, 1635);
    // A landscape page fills the width, a portrait page the height.
    const ScaledSize landscape = thumbnailFit(2000, 1000, 96, 119);
    EXPECT_EQ(landscape.width, 96);
    EXPECT_EQ(landscape.height, 48);
    const ScaledSize portrait = thumbnailFit(1700, 2200, 96, 119);
    EXPECT_EQ(portrait.height, 119);
    EXPECT_EQ(portrait.width, 91);
}
