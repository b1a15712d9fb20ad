// Hot-spot hits, keyboard order, snap zones and docked strips.

#include <gtest/gtest.h>

#include "geometry.h"

namespace pelx::autoprompt {
namespace {

// The arms cover x 0 to 10 and 20 to 30, the base y 20 to 30. The point (15, 5) lies between the
// arms, so a test against the bounding box alone would wrongly hit.
TEST(HitTest, ConcavePolygonHasItsNotchOutside) {
    // A "U": the notch between the arms belongs to no hot spot.
    auto u =
        windingRegion({{0, 0}, {10, 0}, {10, 20}, {20, 20}, {20, 0}, {30, 0}, {30, 30}, {0, 30}});
    std::vector<QRegion> spots{u};
    EXPECT_EQ(hitTest(spots, {5, 5}), 0);
    EXPECT_EQ(hitTest(spots, {25, 5}), 0);
    EXPECT_EQ(hitTest(spots, {15, 25}), 0);
    EXPECT_EQ(hitTest(spots, {15, 5}), -1);
}

// A ray to the right from (50, 50) crosses two strokes, near x 66 and 77, both running downwards.
// The winding number is 2, so the point is inside; the even-odd rule would leave a hole there.
TEST(HitTest, SelfCrossingOutlineIsFilledByTheWindingRule) {
    // A five-pointed star drawn in one stroke: its centre is inside.
    auto star = windingRegion({{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}});
    EXPECT_TRUE(star.contains(QPoint(50, 50)));
    EXPECT_FALSE(star.contains(QPoint(5, 5)));
}

TEST(HitTest, OverlapGoesToTheLowerIndex) {
    std::vector<QRegion> spots{QRegion(0, 0, 20, 20), QRegion(10, 10, 20, 20)};
    // (15, 15) lies in both squares and (25, 25) only in the second.
    EXPECT_EQ(hitTest(spots, {15, 15}), 0);
    EXPECT_EQ(hitTest(spots, {25, 25}), 1);
    EXPECT_EQ(hitTest({}, {1, 1}), -1);
}

TEST(KeyboardOrder, WrapsBothWaysAndStartsAtTheFirst) {
    // With nothing selected (-1), both directions start at index 0; going backwards does not start
    // at the last one.
    EXPECT_EQ(nextHotSpot(4, -1, false), 0);
    EXPECT_EQ(nextHotSpot(4, -1, true), 0);
    EXPECT_EQ(nextHotSpot(4, 0, false), 1);
    EXPECT_EQ(nextHotSpot(4, 3, false), 0);
    EXPECT_EQ(nextHotSpot(4, 0, true), 3);
    EXPECT_EQ(nextHotSpot(4, 2, true), 1);
    EXPECT_EQ(nextHotSpot(0, -1, false), -1);  // no hot spots: nothing to select
    EXPECT_EQ(nextHotSpot(0, 0, true), -1);
}

TEST(SnapZone, TopIsCheckedBeforeLeftAndTheMiddleFloats) {
    const QRect work(0, 0, 1000, 800);
    const SkinThickness t{60, 80};
    // (10, 10) is near both the top and the left edge, so it shows which check comes first.
    EXPECT_EQ(snapZone({10, 10}, work, t, kEdgeFloat, {}), kEdgeTop);
    EXPECT_EQ(snapZone({10, 400}, work, t, kEdgeFloat, {}), kEdgeLeft);
    EXPECT_EQ(snapZone({990, 400}, work, t, kEdgeFloat, {}), kEdgeRight);
    EXPECT_EQ(snapZone({500, 790}, work, t, kEdgeFloat, {}), kEdgeBottom);
    EXPECT_EQ(snapZone({500, 400}, work, t, kEdgeFloat, {}), kEdgeFloat);
}

TEST(SnapZone, ADockedStartWidensTheWorkAreaOverItsStrip) {
    // Docked on the left: the work area starts at 80, but a drag back over
    // the bar still snaps left.
    const SkinThickness t{60, 80};
    const QRect work(80, 0, 920, 800);
    EXPECT_EQ(snapZone({30, 400}, work, t, kEdgeLeft, QRect(0, 0, 80, 800)), kEdgeLeft);
    // x 150 is 70 from the narrowed work area's edge at 80 but 150 from the widened one at 0. With
    // a thickness of 80, floating here shows that the distance is taken from the widened edge.
    EXPECT_EQ(snapZone({150, 400}, work, t, kEdgeLeft, QRect(0, 0, 80, 800)), kEdgeFloat);
}

TEST(DockRect, StripsOnEachEdgeAndTheirCollapse) {
    const QRect s(0, 0, 1000, 800);
    const SkinThickness t{60, 80};
    EXPECT_EQ(dockRect(s, kEdgeLeft, t), QRect(0, 0, 80, 800));
    EXPECT_EQ(dockRect(s, kEdgeTop, t), QRect(0, 0, 1000, 60));
    // The first thickness is the height of a horizontal strip, the second the width of a vertical
    // one: the right strip starts at 1000 - 80 = 920, the bottom one at 800 - 60 = 740.
    EXPECT_EQ(dockRect(s, kEdgeRight, t), QRect(920, 0, 80, 800));
    EXPECT_EQ(dockRect(s, kEdgeBottom, t), QRect(0, 740, 1000, 60));
    // A collapsed strip has no size but keeps its place on the outer edge: 920 + 80 = 1000 on the
    // right, 740 + 60 = 800 at the bottom.
    EXPECT_EQ(collapsedRect(QRect(920, 0, 80, 800), kEdgeRight), QRect(1000, 0, 0, 0));
    EXPECT_EQ(collapsedRect(QRect(0, 740, 1000, 60), kEdgeBottom), QRect(0, 800, 0, 0));
}

TEST(PromptState, RoundTripsAndUnknownValuesFloat) {
    for (Edge e : {kEdgeTop, kEdgeBottom, kEdgeLeft, kEdgeRight, kEdgeFloat})
        EXPECT_EQ(edgeFromPromptState(promptStateFromEdge(e)), e);
    EXPECT_EQ(edgeFromPromptState(7), kEdgeFloat);
    EXPECT_EQ(edgeFromPromptState(-1), kEdgeFloat);
}

}  // namespace
}  // namespace pelx::autoprompt
