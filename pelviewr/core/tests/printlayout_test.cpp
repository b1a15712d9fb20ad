// Putting pages on paper: physical size, the shrink rule and its question,
// the fax paper from the device value, and the order of a job's pages.
#include <gtest/gtest.h>

#include "pelx/viewer/printlayout.h"

using namespace pelx::viewer;

TEST(PrintLayout, PaperFromTheDeviceValue) {
    struct Case {
        bool ok;
        int type;
        int32_t value;
        int paper;
    };
    const Case cases[] = {
        {true, 1, 2, kPaperLetter},   {true, 1, 3, kPaperLegal},   {true, 1, 26, kPaperA4},
        {true, 1, 7, kPaperLetter},   {true, 2, 26, kPaperLetter},  // not the enumeration
        {false, 1, 26, kPaperLetter},                               // the read failed
    };
    for (const Case& c : cases)
        EXPECT_EQ(paperCodeFromDevice(c.ok, c.type, c.value), c.paper)
            << c.ok << " " << c.type << " " << c.value;
}

TEST(PrintLayout, PrintedSizeKeepsThePhysicalSize) {
    // A 300 dpi letter page on a 600 dpi printer: 8.5 x 11 inches still.
    const PrintSize letter = printedSize(2550, 3300, 300, 300, 600, 600);
    EXPECT_EQ(letter.width, 5100);
    EXPECT_EQ(letter.height, 6600);
    // A fax page: 204 x 196 dpi onto 300 dpi.
    const PrintSize fax = printedSize(1728, 2156, 204, 196, 300, 300);
    EXPECT_EQ(fax.width, 2541);
    EXPECT_EQ(fax.height, 3300);
    // Without a resolution: pixel for pixel.
    const PrintSize none = printedSize(640, 480, 0, 0, 600, 600);
    EXPECT_EQ(none.width, 640);
    EXPECT_EQ(none.height, 480);
}

TEST(PrintLayout, OverflowIsRoundedUpSoAShrunkPageFits) {
    EXPECT_EQ(overflowPercent(5000, 5000), 0);
    EXPECT_EQ(overflowPercent(4000, 5000), 0);
    EXPECT_EQ(overflowPercent(5000, 4400), 12);
    // 0.5 % too large: truncating would give 0 % and the page stays clipped.
    EXPECT_EQ(overflowPercent(5025, 5000), 1);
    EXPECT_EQ(overflowPercent(100, -5), 100);
    // Whatever the sizes, reducing by the percentage makes the page fit.
    for (int printed = 5001; printed < 5800; printed += 7) {
        ShrinkState s;
        s.askShrink = false;
        const PagePlacement p = placePage({printed, 100}, {5000, 100}, s, false, false, nullptr);
        EXPECT_LE(p.size.width, 5000) << printed;
        EXPECT_GT(p.shrinkPercent, 0) << printed;
    }
}

TEST(PrintLayout, ShrinkQuestionComesOnceAndOnlyAboveTenPercent) {
    const PrintSize area{5100, 6600};
    // 12 % too wide and 5 % too long.
    const PrintSize big{5794, 6946};
    ASSERT_EQ(overflowPercent(big.width, area.width), 12);
    ASSERT_EQ(overflowPercent(big.height, area.height), 5);
    int asked = 0;
    const auto yes = [&] { return ++asked, true; };
    const auto no = [&] { return ++asked, false; };

    ShrinkState state;
    PagePlacement p = placePage(big, area, state, false, false, yes);
    EXPECT_TRUE(p.asked);
    EXPECT_EQ(p.shrinkPercent, 12);
    EXPECT_EQ(p.size.width, 5794 * 88 / 100);
    EXPECT_EQ(p.size.height, 6946 * 88 / 100);
    p = placePage(big, area, state, false, false, yes);  // second page: no question
    EXPECT_FALSE(p.asked);
    EXPECT_EQ(p.shrinkPercent, 12);
    EXPECT_EQ(asked, 1);

    // No: full size, clipped, for the rest of the job.
    state = {};
    p = placePage(big, area, state, false, false, no);
    EXPECT_EQ(p.shrinkPercent, 0);
    EXPECT_EQ(p.size.width, big.width);
    p = placePage({5542, 6000}, area, state, false, false, no);
    EXPECT_EQ(p.shrinkPercent, 0);
    EXPECT_EQ(asked, 2);

    // -k and the preview shrink without asking.
    for (bool k : {true, false}) {
        state = {};
        p = placePage(big, area, state, k, !k, no);
        EXPECT_FALSE(p.asked);
        EXPECT_EQ(p.shrinkPercent, 12);
    }
    EXPECT_EQ(asked, 2);

    // 8 % too wide: shrunk by 8 % without a question, which may still come later.
    state = {};
    p = placePage({5542, 6000}, area, state, false, false, no);
    EXPECT_FALSE(p.asked);
    EXPECT_EQ(p.shrinkPercent, 8);
    EXPECT_EQ(p.size.width, 5542 * 92 / 100);
    EXPECT_TRUE(state.askShrink);
    EXPECT_EQ(asked, 2);
}

TEST(PrintLayout, JobPagesInOrderAndWithinTheDocument) {
    using V = std::vector<unsigned>;
    EXPECT_EQ(jobPages(1, 3, 3), (V{1, 2, 3}));
    EXPECT_EQ(jobPages(3, 1, 3), (V{3, 2, 1}));
    EXPECT_EQ(jobPages(2, 2, 3), (V{2}));
    // "No limit" and ranges past the last page stop at the last page.
    EXPECT_EQ(jobPages(1, kNoPageLimit, 3), (V{1, 2, 3}));
    EXPECT_EQ(jobPages(2, 9, 3), (V{2, 3}));
    EXPECT_EQ(jobPages(kNoPageLimit, 1, 2), (V{2, 1}));
    EXPECT_EQ(jobPages(0, 0, 2), (V{1, 2}));
    EXPECT_TRUE(jobPages(1, kNoPageLimit, 0).empty());
}
