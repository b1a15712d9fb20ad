// Handles, hit tests, moving, resizing, rescaling and the intersection test.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "fakes.h"
#include "pelvwr/draw/drawbitmap.h"
#include "pelvwr/draw/drawobjlist.h"
#include "pelvwr/draw/drawtext.h"
#include "pelvwr/draw/geometry.h"

using namespace pelvwr::draw;

TEST(Geometry, MulDivRoundsHalfAwayFromZero) {
    EXPECT_EQ(MulDiv(18, 200, 72), 50);
    EXPECT_EQ(MulDiv(50, 72, 200), 18);
    // -3 / 2 is -1.5 and goes to -2, away from zero. A zero divisor on the next line is answered
    // with -1 instead of a division fault.
    EXPECT_EQ(MulDiv(-3, 1, 2), -2);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

TEST(DrawClass, KindsAnswerForThemselvesAndTheirBases) {
    CDrawRect rect({0, 0, 1, 1});
    CDrawBitmap bmp({0, 0, 1, 1});
    CDrawText text({0, 0, 1, 1}, 1.0f);
    CDrawCVField field({0, 0, 1, 1}, 1.0f);
    // The order here gives the meaning of the columns in kinds below: object, rectangle, bitmap,
    // text, field. A new class needs its entry at the same index in both.
    const CDrawClass* all[] = {DRAW_CLASS(CDrawObj), DRAW_CLASS(CDrawRect), DRAW_CLASS(CDrawBitmap),
                               DRAW_CLASS(CDrawText), DRAW_CLASS(CDrawCVField)};
    struct Row {
        const CDrawObj* obj;
        bool kinds[5];
    } rows[] = {{&rect, {true, true, false, false, false}},
                {&bmp, {true, true, true, false, false}},
                {&text, {true, true, false, true, false}},
                {&field, {true, true, false, true, true}}};
    for (const Row& row : rows)
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(row.obj->IsKindOf(all[k]), row.kinds[k])
                << row.obj->GetRuntimeClass()->name << " as " << all[k]->name;
}

// Handles at a zoom: the object lies at (100, 60)-(300, 160) in page pixels.
struct ZoomCase {
    int zoom;
    friend void PrintTo(const ZoomCase& c, std::ostream* os) { *os << "zoom " << c.zoom; }
};

// Places the rectangle as a view at the given zoom would hold it: at 50 % the scale is 2 and it
// lies at (50, 30)-(150, 80), at 400 % at (400, 240)-(1200, 640).
class HandleHits : public ::testing::TestWithParam<ZoomCase> {
protected:
    void SetUp() override {
        view.zoom = GetParam().zoom;
        // The scroll position is deliberately not zero. The points tested below are not shifted by
        // it, so a hit test that added it would miss the small squares.
        view.scroll = {37, 11};
        obj.Rescale(100.0f / float(view.zoom), 1.0f);
    }
    FakeView view;
    CDrawRect obj{CRect(100, 60, 300, 160)};
};

TEST_P(HandleHits, EachHandleAnswersOnItsSquareOnly) {
    const int z = GetParam().zoom;
    EXPECT_EQ(obj.m_position, CRect(100 * z / 100, 60 * z / 100, 300 * z / 100, 160 * z / 100));
    // A handle's square reaches from 3 pixels before its point to 2 after it, 6 by 6 in all, and
    // keeps that size at the three zooms although the object itself grows.
    for (int n = 1; n <= 8; ++n) {
        const CPoint p = obj.HandlePoint(n);
        SCOPED_TRACE(n);
        EXPECT_EQ(obj.HitTest(p, &view, true), n);
        EXPECT_EQ(obj.HitTest({p.x - 3, p.y - 3}, &view, true), n);
        EXPECT_EQ(obj.HitTest({p.x + 2, p.y + 2}, &view, true), n);
        // Half-open: the right and bottom edge of the square are outside.
        EXPECT_NE(obj.HitTest({p.x + 3, p.y}, &view, true), n);
        EXPECT_NE(obj.HitTest({p.x, p.y + 3}, &view, true), n);
    }
    // Inside the body, away from every handle: nothing when selected.
    const CPoint inside(obj.m_position.left + 10, obj.m_position.top + 10);
    EXPECT_EQ(obj.HitTest(inside, &view, true), 0);
    // The return value depends on the last argument: for a selected object it is a handle number
    // or 0, for an unselected one 1 just means that the body was hit. The right edge does not
    // belong to the body.
    EXPECT_EQ(obj.HitTest(inside, &view, false), 1);
    EXPECT_EQ(obj.HitTest({obj.m_position.right, inside.y}, &view, false), 0);
}

INSTANTIATE_TEST_SUITE_P(Zooms, HandleHits,
                         ::testing::Values(ZoomCase{50}, ZoomCase{100}, ZoomCase{400}),
                         [](const auto& info) { return "zoom" + std::to_string(info.param.zoom); });

TEST(Handles, PositionsAndCursorsClockwiseFromTopLeft) {
    CDrawRect obj({10, 20, 31, 41});  // centre truncates: cx 20, cy 30
    const CPoint expected[] = {{10, 20}, {20, 20}, {31, 20}, {31, 30},
                               {31, 41}, {20, 41}, {10, 41}, {10, 30}};
    const Qt::CursorShape cursors[] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                       Qt::SizeHorCursor};
    ASSERT_EQ(obj.HandleCount(), 8);
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(obj.HandlePoint(n), expected[n - 1]) << n;
        // Opposite handles pull along the same axis, so the four cursors repeat: handle 5 gives (5
        // - 1) % 4 = 0, the cursor of handle 1.
        EXPECT_EQ(obj.HandleCursor(n), cursors[(n - 1) % 4]) << n;
    }
}

TEST(Handles, LineHasTwoAndTheSecondIsItsEnd) {
    // A line keeps its start in left and top and its end in right and bottom. Here it runs up and
    // to the left; normalising the rectangle would swap its ends.
    CDrawRect line({50, 40, 10, 5});
    line.m_nShape = SHAPE_LINE;
    ASSERT_EQ(line.HandleCount(), 2);
    EXPECT_EQ(line.HandlePoint(1), CPoint(50, 40));
    EXPECT_EQ(line.HandlePoint(2), CPoint(10, 5));
    EXPECT_EQ(line.HandleCursor(2), Qt::SizeFDiagCursor);
    // Neither a view nor a document is given here, and the move must still work.
    line.MoveHandle(2, {70, 90}, nullptr);
    EXPECT_EQ(line.m_position, CRect(50, 40, 70, 90));
}

struct MoveCase {
    int handle;
    CRect expected;
    friend void PrintTo(const MoveCase& c, std::ostream* os) { *os << "handle " << c.handle; }
};

class MoveHandles : public ::testing::TestWithParam<MoveCase> {};

// Corner handles move two edges and middle handles one. The target (5, 300) lies beyond the left
// and bottom edges, so some results are turned over: handle 3 leaves right at 5 with left at 10.
// MoveHandle() must not normalise them, or the handle being dragged would change its number under
// the mouse.
TEST_P(MoveHandles, MovesItsEdgesOnly) {
    FakeDocument doc;
    FakeView view;
    CDrawRect obj({10, 20, 110, 220});
    obj.m_pDocument = &doc;
    obj.MoveHandle(GetParam().handle, {5, 300}, &view);
    EXPECT_EQ(obj.m_position, GetParam().expected);
    // The old and the new area are repainted, the document marked modified.
    EXPECT_EQ(view.invalidated.size(), 2u);
    EXPECT_EQ(doc.modified, 1);
}

INSTANTIATE_TEST_SUITE_P(
    EachHandle, MoveHandles,
    ::testing::Values(MoveCase{1, {5, 300, 110, 220}}, MoveCase{2, {10, 300, 110, 220}},
                      MoveCase{3, {10, 300, 5, 220}}, MoveCase{4, {10, 20, 5, 220}},
                      MoveCase{5, {10, 20, 5, 300}}, MoveCase{6, {10, 20, 110, 300}},
                      MoveCase{7, {5, 20, 110, 300}}, MoveCase{8, {5, 20, 110, 220}}),
    [](const auto& info) { return "handle" + std::to_string(info.param.handle); });

TEST(Geometry, MoveToTheSamePlaceChangesNothing) {
    FakeDocument doc;
    FakeView view;
    CDrawRect obj({1, 2, 3, 4});
    obj.m_pDocument = &doc;
    obj.MoveToRect({1, 2, 3, 4}, &view);
    EXPECT_TRUE(view.invalidated.empty());
    EXPECT_EQ(doc.modified, 0);
    // Without a view every view of the document repaints.
    obj.MoveToRect({2, 2, 3, 4}, nullptr);
    EXPECT_EQ(doc.updated.size(), 2u);
}

TEST(Geometry, UnselectedHitTestDoesNotNormalise) {
    // With left at 100 and right at 10 no x can be both at or after left and before right, so the
    // plain hit test finds nothing. IntersectsRect() puts the edges in order first and does find
    // the object.
    CDrawRect obj({100, 100, 10, 10});  // after dragging a corner across
    EXPECT_EQ(obj.HitTest({50, 50}, nullptr, false), 0);
    EXPECT_TRUE(obj.IntersectsRect({40, 40, 60, 60}));
}

// One rescaling, where the factor is posScale / newScale. As a scale is 100 / zoom, 0.0625 stands
// for 1600 % and 20 for 5 %; going from one to the other multiplies by 20 / 0.0625 = 320.
struct RescaleCase {
    const char* name;
    friend void PrintTo(const RescaleCase& c, std::ostream* os) { *os << c.name; }
    float posScale;
    float newScale;
    CRect before, after;
};

class Rescales : public ::testing::TestWithParam<RescaleCase> {};

// The object remembers its own scale and takes over the new one, so that the next call starts from
// there. Halves round away from zero (-3 / 2 becomes -2), and results outside the int range stop
// at its limits, as INT_MAX / 2 times 16 does.
TEST_P(Rescales, ScalesByPositionScaleOverNew) {
    const RescaleCase& c = GetParam();
    CDrawRect obj(c.before);
    obj.m_posScale = obj.m_drawScale = c.posScale;
    obj.Rescale(c.newScale, 123.0f);  // the passed old scale does not count
    EXPECT_EQ(obj.m_position, c.after);
    EXPECT_EQ(obj.m_posScale, c.newScale);
    EXPECT_EQ(obj.m_drawScale, c.newScale);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rescales,
    ::testing::Values(RescaleCase{"same", 0.5f, 0.5f, {3, 5, 7, 9}, {3, 5, 7, 9}},
                      RescaleCase{"to200", 1.0f, 0.5f, {3, 5, 7, -9}, {6, 10, 14, -18}},
                      // Off the top left: a scale of 1 keeps negative coordinates.
                      RescaleCase{"sameNegative", 1.0f, 1.0f, {-3, -5, 7, -9}, {-3, -5, 7, -9}},
                      RescaleCase{"halvesRoundAway", 1.0f, 2.0f, {-3, 3, -1, 1}, {-2, 2, -1, 1}},
                      RescaleCase{"to50", 1.0f, 2.0f, {3, 5, 7, 9}, {2, 3, 4, 5}},
                      RescaleCase{
                          "to1600from5", 20.0f, 0.0625f, {1, 2, 3, 4}, {320, 640, 960, 1280}},
                      RescaleCase{"hugeClamps",
                                  1.0f,
                                  0.0625f,
                                  {INT_MAX / 2, 0, INT_MAX, INT_MIN},
                                  {INT_MAX, 0, INT_MAX, INT_MIN}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Geometry, HugeRectanglesDoNotOverflow) {
    CDrawRect obj({INT_MIN, INT_MIN, INT_MAX, INT_MAX});
    EXPECT_EQ(obj.HandlePoint(2), CPoint(-1, INT_MIN));  // -2^31 + (2^32 - 1) / 2
    EXPECT_EQ(obj.HandlePoint(4), CPoint(INT_MAX, -1));
    // The square around a handle at INT_MAX would end at INT_MAX + 3, so its right edge stops at
    // the limit while the left one keeps its usual distance.
    const CRect hit = obj.HandleHitRect(3, nullptr);
    EXPECT_EQ(hit.right, INT_MAX);
    EXPECT_EQ(hit.left, INT_MAX - 3);
    EXPECT_TRUE(obj.IntersectsRect({0, 0, 1, 1}));
    CRect r = obj.m_position;
    // ScaleToImage() multiplies by the draw scale and changes r in place. Four times these corners
    // is out of range, so they must come back as the same limits rather than wrap round.
    obj.m_drawScale = 4.0f;
    obj.ScaleToImage(r);
    EXPECT_EQ(r, CRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX));
}

TEST(Intersects, LineTestsTheBandAroundItself) {
    CDrawRect line({0, 0, 100, 100});
    line.m_nShape = SHAPE_LINE;
    line.m_logpen.width = {2, 2};
    EXPECT_TRUE(line.IntersectsRect({48, 48, 52, 52}));  // on the line
    // The nearest corner, (70, 20), is about 35 pixels from the diagonal, far outside a band for a
    // pen 2 wide.
    EXPECT_FALSE(line.IntersectsRect({70, 5, 90, 20}));  // in its box, off the line
    EXPECT_FALSE(line.IntersectsRect({200, 200, 210, 210}));
    EXPECT_TRUE(line.IntersectsRect({52, 52, 48, 48}));  // the rectangle is normalised
    // A rectangle answers for its whole box, grown by 2.
    CDrawRect rect({0, 0, 100, 100});
    EXPECT_TRUE(rect.IntersectsRect({70, 5, 90, 20}));
    EXPECT_TRUE(rect.IntersectsRect({101, 101, 110, 110}));
    EXPECT_FALSE(rect.IntersectsRect({103, 103, 110, 110}));
}

TEST(BorderKind, SetsPenOnAndWidth) {
    CDrawRect rect({0, 0, 9, 9});
    rect.SetBorderKind(2);
    EXPECT_EQ(rect.m_logpen.width, CPoint(4, 4));
    rect.SetBorderKind(1);
    EXPECT_EQ(rect.m_logpen.width, CPoint(2, 2));
    // Kind 0 just turns the pen off. The width of 2 comes from the call before, so the order of
    // these calls matters.
    rect.SetBorderKind(0);
    EXPECT_EQ(rect.m_bPen, 0);
    EXPECT_EQ(rect.m_logpen.width, CPoint(2, 2));
    CDrawRect line({0, 0, 9, 9});
    line.m_nShape = SHAPE_LINE;
    line.m_logpen.width = {7, 7};
    line.SetBorderKind(2);
    EXPECT_EQ(line.m_logpen.width, CPoint(7, 7));  // a line keeps its own width
}

TEST(ObjList, FindsTheTopmostAndSelectsByRectangle) {
    CDrawObjList list;
    auto* low = new CDrawRect({0, 0, 100, 100});
    auto* high = new CDrawRect({50, 50, 150, 150});
    // Later objects lie on top: ObjectAt() must prefer the tail at (60, 60), where both rectangles
    // are hit.
    list.AddTail(low);
    list.AddTail(high);
    EXPECT_EQ(list.ObjectAt({60, 60}, nullptr), high);
    EXPECT_EQ(list.ObjectAt({10, 10}, nullptr), low);
    EXPECT_EQ(list.ObjectAt({160, 10}, nullptr), nullptr);
    EXPECT_EQ(list.ObjectsIn({120, 120, 130, 130}), std::vector<CDrawObj*>{high});
    list.Rescale(0.5f, 1.0f);
    EXPECT_EQ(high->m_position, CRect(100, 100, 300, 300));
    // Remove() hands the object back to the caller, who must delete it. The unique_ptr also keeps
    // high alive for the second Remove(), which finds nothing and returns null.
    std::unique_ptr<CDrawObj> taken(list.Remove(high));
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.Remove(high), nullptr);
}

TEST(Intersects, LinesAtAnyScaleAreCheap) {
    // A line across the whole coordinate range, and one at 1600 % of a page.
    CDrawRect huge({INT_MIN, INT_MIN, INT_MAX, INT_MAX});
    huge.m_nShape = SHAPE_LINE;
    EXPECT_TRUE(huge.IntersectsRect({-5, -5, 5, 5}));
    EXPECT_FALSE(huge.IntersectsRect({1000, -1000, 1010, -990}));
    // Runs from bottom left to top right. Its middle is (13232, 18712), the centre of the first
    // rectangle tested.
    CDrawRect zoomed({0, 37424, 26464, 0});
    zoomed.m_nShape = SHAPE_LINE;
    EXPECT_TRUE(zoomed.IntersectsRect({13230, 18710, 13234, 18714}));
    EXPECT_FALSE(zoomed.IntersectsRect({100, 100, 200, 200}));
    // Horizontal and vertical lines have a band too; a point-line has none.
    CDrawRect flat({10, 50, 100, 50});
    flat.m_nShape = SHAPE_LINE;
    // The rectangle ends at y = 49, above the line at 50, and is hit only because of the band.
    EXPECT_TRUE(flat.IntersectsRect({40, 48, 45, 49}));
    EXPECT_FALSE(flat.IntersectsRect({40, 60, 45, 70}));
    // A line without length has no direction to build a band from, so even a rectangle all around
    // it does not meet it.
    CDrawRect dot({10, 10, 10, 10});
    dot.m_nShape = SHAPE_LINE;
    EXPECT_FALSE(dot.IntersectsRect({0, 0, 20, 20}));
}
