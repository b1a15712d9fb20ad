/*
 * Checks the geometry of regions by asking for points, areas, bounding boxes and the kind of
 * region each operation reports. Shapes are small enough to work out by hand, so the expected
 * numbers follow from the coordinates. No window or device context is involved.
 */
#include <gtest/gtest.h>

#include "pelx/afx/region.h"

namespace {

// A five-pointed star whose centre is inside under the winding rule and a
// hole under the alternate rule.
const CPoint kStar[] = {{50, 0}, {79, 90}, {2, 34}, {98, 34}, {21, 90}};

// The star's outline winds twice around (50, 50): an even number, so outside for ALTERNATE, but
// not zero, so inside for WINDING. Two points or an unknown fill mode are refused.
TEST(Region, PolygonFillRules) {
    CRgn alt, wind;
    ASSERT_TRUE(alt.CreatePolygonRgn(kStar, 5, ALTERNATE));
    ASSERT_TRUE(wind.CreatePolygonRgn(kStar, 5, WINDING));
    EXPECT_FALSE(alt.PtInRegion(50, 50));
    EXPECT_TRUE(wind.PtInRegion(50, 50));
    EXPECT_TRUE(alt.PtInRegion(50, 20));  // a point of the star: both
    EXPECT_TRUE(wind.PtInRegion(50, 20));
    EXPECT_FALSE(wind.PtInRegion(5, 80));
    EXPECT_GT(wind.Area(), alt.Area());
    CRgn bad;
    EXPECT_FALSE(bad.CreatePolygonRgn(kStar, 2, WINDING));
    EXPECT_FALSE(bad.CreatePolygonRgn(kStar, 5, 7));
}

TEST(Region, PolygonOfARectangleIsTheRectangle) {
    const CPoint square[] = {{10, 10}, {30, 10}, {30, 20}, {10, 20}};
    CRgn poly, rect;
    poly.CreatePolygonRgn(square, 4, ALTERNATE);
    rect.CreateRectRgn(10, 10, 30, 20);
    EXPECT_TRUE(poly.EqualRgn(rect));
    CRect box;
    EXPECT_EQ(rect.GetRgnBox(&box), SIMPLEREGION);
    EXPECT_EQ(box, CRect(10, 10, 30, 20));
    EXPECT_FALSE(rect.PtInRegion(30, 15));  // right and bottom are outside
    EXPECT_FALSE(rect.PtInRegion(15, 20));
}

// Two squares of 400 overlap in 10 x 10 = 100. That gives OR 400 + 400 - 100 = 700, XOR 700 - 100
// = 600 and DIFF 400 - 100 = 300.
TEST(Region, CombineModes) {
    CRgn a, b, r;
    a.CreateRectRgn(0, 0, 20, 20);
    b.CreateRectRgn(10, 10, 30, 30);
    struct Case {
        int mode;
        long long area;
        int kind;
        bool at15, at5, at25;
    };
    for (const Case c : {Case{RGN_AND, 100, SIMPLEREGION, true, false, false},
                         Case{RGN_OR, 700, COMPLEXREGION, true, true, true},
                         Case{RGN_XOR, 600, COMPLEXREGION, false, true, true},
                         Case{RGN_DIFF, 300, COMPLEXREGION, false, true, false}}) {
        EXPECT_EQ(r.CombineRgn(a, &b, c.mode), c.kind) << c.mode;
        EXPECT_EQ(r.Area(), c.area) << c.mode;
        EXPECT_EQ(r.PtInRegion(15, 15), c.at15) << c.mode;
        EXPECT_EQ(r.PtInRegion(5, 5), c.at5) << c.mode;
        EXPECT_EQ(r.PtInRegion(25, 25), c.at25) << c.mode;
    }
    // In place: a = a XOR a is empty.
    EXPECT_EQ(a.CombineRgn(a, &a, RGN_XOR), NULLREGION);
    EXPECT_EQ(r.CombineRgn(b, nullptr, RGN_OR), ERROR_REGION);
}

TEST(Region, EllipseAndOffset) {
    CRgn e;
    e.CreateEllipticRgn(0, 0, 40, 20);
    EXPECT_TRUE(e.PtInRegion(20, 10));
    // Inside the bounding box but outside the curve, near its corner.
    EXPECT_FALSE(e.PtInRegion(1, 1));
    // Moves the centre from (20, 10) to (120, 15) and the box with it.
    e.OffsetRgn(100, 5);
    EXPECT_TRUE(e.PtInRegion(120, 15));
    CRect box;
    e.GetRgnBox(&box);
    EXPECT_EQ(box, CRect(100, 5, 140, 25));
}

}  // namespace
