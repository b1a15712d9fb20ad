/*
 * Checks window placement at three levels: reading a saved placement text, computing rectangles,
 * and moving real widgets. The rectangle tests use a fixed work area, so their numbers don't
 * depend on the screen. The widget tests compare with the primary screen's available area or with
 * a parent widget. Throughout, a window is moved but never resized.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "pelx/utils/placement.h"

using namespace pelx::utils;

namespace {

// The top edge is at 30 and not 0, so code that forgets the work area's origin gives visibly wrong
// results.
const QRect kWorkArea(0, 30, 1000, 700);  // a panel of 30 pixels on top

struct CodeCase {
    int code;
    QPoint expected;
};
void PrintTo(const CodeCase& c, std::ostream* os) {
    *os << "code " << c.code;
}

class PlacementCodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(PlacementCodeTest, CodesZeroToNineOnTheWorkArea) {
    const auto& c = GetParam();
    const QRect window(123, 456, 200, 100);
    // Codes 0 to 8 must ignore the stored position 40, 50, and only 9 uses it. The last two
    // numbers differ from the window's 200 by 100, which shows that a stored size is not applied.
    // The blank after a comma must be accepted.
    const std::string text = std::to_string(c.code) + ",40, 50,240,150";
    const auto placement = parsePlacementText(text);
    ASSERT_TRUE(placement);
    EXPECT_EQ(placeFromText(window, kWorkArea, *placement), QRect(c.expected, window.size()));
}

// Codes 0 to 8 form a grid of three columns and rows. Code 5 is the right column, 1000 - 200 =
// 800, and the middle row, 30 + (700 - 100) / 2 = 330.
INSTANTIATE_TEST_SUITE_P(Codes, PlacementCodeTest,
                         ::testing::Values(CodeCase{0, {0, 30}}, CodeCase{1, {400, 30}},
                                           CodeCase{2, {800, 30}}, CodeCase{3, {0, 330}},
                                           CodeCase{4, {400, 330}}, CodeCase{5, {800, 330}},
                                           CodeCase{6, {0, 630}}, CodeCase{7, {400, 630}},
                                           CodeCase{8, {800, 630}}, CodeCase{9, {40, 50}}));

TEST(Placement, ASavedPlaceOffTheWorkAreaIsMovedBackInside) {
    const QRect window(0, 0, 200, 100);
    // The furthest position that still fits is 1000 - 200 = 800 across and 30 + 700 - 100 = 630
    // down, so 900, 700 is pulled back to that corner.
    EXPECT_EQ(placeFromText(window, kWorkArea, *parsePlacementText("9,900,700,0,0")),
              QRect(800, 630, 200, 100));
    EXPECT_EQ(placeFromText(window, kWorkArea, *parsePlacementText("9,-500,-20,0,0")),
              QRect(0, 30, 200, 100));
}

TEST(Placement, BadTextsAreRefused) {
    // Covers an empty text, too few numbers, codes outside 0 to 9, a wrong separator, a word for
    // the code and a missing last number. Text after five good numbers is ignored, as the check
    // below the loop shows.
    for (const char* text :
         {"", "4", "4,1,2,3", "10,0,0,0,0", "-1,0,0,0,0", "4;0;0;0;0", "x,0,0,0,0", "4,0,0,0,"})
        EXPECT_FALSE(parsePlacementText(text)) << text;
    EXPECT_TRUE(parsePlacementText("4,0,0,0,0 trailing"));
}

TEST(Placement, FlagsAlignOnTheReferenceThenStayInside) {
    const QRect window(10, 40, 200, 100);
    const QRect parent(600, 500, 300, 300);
    // Unchanged axes keep the window's own place.
    EXPECT_EQ(placeRect(window, parent, kWorkArea, kPlaceRight), QRect(700, 40, 200, 100));
    // Centring gives 600 + (300 - 200) / 2 = 650 and 500 + (300 - 100) / 2 = 600. Both lie inside
    // the work area, so nothing is shifted afterwards.
    EXPECT_EQ(placeRect(window, parent, kWorkArea, kPlaceCentre | kPlaceMiddle),
              QRect(650, 600, 200, 100));
    // Bottom of the parent falls below the work area: moved up, never resized.
    EXPECT_EQ(placeRect(window, parent, kWorkArea, kPlaceBottom | kPlaceLeft),
              QRect(600, 630, 200, 100));
    // Larger than the work area: keeps the top-left corner on it.
    EXPECT_EQ(placeRect(QRect(0, 0, 1200, 800), kWorkArea, kWorkArea, kPlaceRight | kPlaceBottom),
              QRect(0, 30, 1200, 800));
}

TEST(Placement, WidgetsArePlacedOnTheScreensWorkArea) {
    // A QWidget can be created only while a QApplication exists, so the test program has to set
    // one up before this runs.
    QWidget w;
    w.resize(200, 100);
    w.move(5, 5);
    placeWidget(&w, kPlaceOnWorkArea | kPlaceRight | kPlaceBottom);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(w.frameGeometry().bottomRight(), area.bottomRight());

    PlaceWindowFromString(&w, "4,0,0,0,0");
    EXPECT_EQ(w.frameGeometry().center(), area.center());
    // Neither an unreadable text nor a null one may move the widget, so it must still be centred
    // from the call before.
    PlaceWindowFromString(&w, "nonsense");
    PlaceWindowFromString(&w, nullptr);
    EXPECT_EQ(w.frameGeometry().center(), area.center());

    // On the parent: a child centred in its parent.
    QWidget parent;
    parent.resize(400, 300);
    QWidget child(&parent);
    child.resize(100, 50);
    // A child's geometry is relative to its parent, so the result is (400 - 100) / 2 = 150 and
    // (300 - 50) / 2 = 125, wherever the parent is on the screen.
    PlaceWindow(&child, kPlaceOnParent | kPlaceCentre | kPlaceMiddle);
    EXPECT_EQ(child.geometry(), QRect(150, 125, 100, 50));
}

}  // namespace
