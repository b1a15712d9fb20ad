// Filter strings, print ranges and dialog units.
#include <gtest/gtest.h>

#include "pelx/afx/dialogunits.h"
#include "pelx/afx/filterstring.h"
#include "pelx/afx/printinfo.h"

namespace {

TEST(FilterString, PairsPatternsAndQtNames) {
    // Labels and patterns alternate between the bars. The empty label after "*.*" ends the list,
    // so "ignored" is not read and two filters remain.
    const auto f = ParseFilterString(
        "TIFF Files (*.tif;*.tiff)|*.tif;*.tiff|All Files (*.*)|*.*||ignored|*.x|");
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].patterns, (std::vector<std::string>{"*.tif", "*.tiff"}));
    EXPECT_EQ(QtNameFilter(f[0]), "TIFF Files (*.tif *.tiff)");
    // As a glob, "*.*" would demand a dot in the name, so it is turned into "*".
    EXPECT_EQ(QtNameFilter(f[1]), "All Files (*)");
    EXPECT_TRUE(ParseFilterString("").empty());
    const auto lone = ParseFilterString("Pictures");  // no patterns: everything
    ASSERT_EQ(lone.size(), 1u);
    EXPECT_EQ(lone[0].patterns, (std::vector<std::string>{"*"}));
}

TEST(FilterString, DefaultExtension) {
    const FileFilter bmp{"Bitmaps", {"*.bmp"}};
    const FileFilter all{"All", {"*.*"}};
    EXPECT_EQ(ApplyDefaultExtension("/d/page", "tif"), "/d/page.tif");
    EXPECT_EQ(ApplyDefaultExtension("/d/page", ".tif"), "/d/page.tif");
    EXPECT_EQ(ApplyDefaultExtension("/d/page.jpg", "tif"), "/d/page.jpg");
    // The chosen filter's extension beats the default one. "*.*" names no real extension, so the
    // next case falls back to "tif".
    EXPECT_EQ(ApplyDefaultExtension("/d/page", "tif", &bmp), "/d/page.bmp");
    EXPECT_EQ(ApplyDefaultExtension("/d/page", "tif", &all), "/d/page.tif");
    // The dot belongs to the directory, not the file, and an empty default adds nothing.
    EXPECT_EQ(ApplyDefaultExtension("/d.x/page", ""), "/d.x/page");
}

TEST(PrintRange, ChosenRangeIsClampedAndOrdered) {
    CPrintInfo info;
    info.SetMinPage(1);
    info.SetMaxPage(5);
    EXPECT_EQ(info.Pages(), (std::vector<UINT>{1, 2, 3, 4, 5}));
    // A reversed range is put in order, and below the end page 99 is cut to the maximum of 5.
    info.SetPageRange(4, 2);
    EXPECT_EQ(info.Pages(), (std::vector<UINT>{2, 3, 4}));
    info.SetPageRange(3, 99);
    EXPECT_EQ(info.Pages(), (std::vector<UINT>{3, 4, 5}));
    info.SetPageRange(0, 0);
    info.SetMaxPage(0);  // an empty document prints nothing
    EXPECT_TRUE(info.Pages().empty());
}

TEST(DialogUnitsTest, ScaleWithTheFont) {
    // A font whose letters average 6 px and whose lines are 13 px, and the
    // same font at twice the scale.
    const auto one = DialogUnits::FromMetrics(6 * 52, 13);
    // The first argument is the total width of 52 letters, so 6 * 52 gives a base of 6. Horizontal
    // units are quarters of the base (50 * 6 / 4 = 75) and vertical ones eighths (14 * 13 / 8 =
    // 22.75).
    const auto two = DialogUnits::FromMetrics(12 * 52, 26);
    EXPECT_EQ(one.baseX, 6);
    EXPECT_EQ(one.ToPixelsX(50), 75);
    EXPECT_EQ(one.ToPixelsY(14), 23);  // 22.75 rounds up
    EXPECT_EQ(two.ToPixelsX(50), 150);
    // With bases 12 and 26, x = 57 gives 171, y = 7 gives 22.75 and rounds to 23, and y = 21 gives
    // 68.25 and rounds to 68.
    EXPECT_EQ(two.MapDialogRect({7, 7, 57, 21}), CRect(21, 23, 171, 68));
    EXPECT_EQ(one.FromPixelsX(one.ToPixelsX(40)), 40);
}

}  // namespace
