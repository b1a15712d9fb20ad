// Objects burnt into 1-, 8- and 24-bit pages, compared with pictures the test
// paints itself and brings to the page's depth the same way.
#include <gtest/gtest.h>

#include <QPainter>
#include <functional>
#include <memory>

#include "fakes.h"
#include "pelvwr/draw/drawbitmap.h"
#include "pelvwr/draw/drawobjlist.h"
#include "pelvwr/draw/drawtext.h"
#include "pelvwr/draw/pagedc.h"
#include "pelx/imaging/imagerecord.h"
#include "pelx/imaging/paint.h"

namespace img = pelx::imaging;

namespace {

using Painter = std::function<void(QPainter&, int bpp)>;

// Paints on the page and brings the result to the page's depth.
void Paint(img::ImageRecord& page, const Painter& paint) {
    // The inner block ends the painter, so all drawing is finished before commit() takes the
    // pixels.
    img::ImageCanvas canvas(page);
    {
        QPainter p(&canvas.canvas());
        paint(p, page.bitsPerPixel);
    }
    canvas.commit();
}

// White unless a background is given. The resolution is fixed at 200 because the expected margins
// are counted in pixels at that value: 3 points become 8.
img::ImageRecord Page(int bpp, const Painter& background) {
    img::ImageRecord page;
    page.xResolution = page.yResolution = 200;
    img::allocateImage(page, 120, 90, bpp);
    img::fillImage(page, 0xFFFFFF);
    if (background)
        Paint(page, background);
    return page;
}

// QRect::bottom() and right() name the last pixel inside, hence the + 1. For a box of 60 rows from
// 10 and a width of 2, the lower strip starts at 69 + 1 - 2 = 68.
void Frame(QPainter& p, QRect r, int w, QColor c) {
    p.fillRect(r.x(), r.y(), r.width(), w, c);
    p.fillRect(r.x(), r.bottom() + 1 - w, r.width(), w, c);
    p.fillRect(r.x(), r.y(), w, r.height(), c);
    p.fillRect(r.right() + 1 - w, r.y(), w, r.height(), c);
}

// The same AND mode that PaintRect uses for a mask.
void Mask(QPainter& p, QRect r, QColor c) {
    p.save();
    p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    p.fillRect(r, c);
    p.restore();
}

const QColor kRed(255, 0, 0), kYellow(255, 255, 0), kGreen(0, 255, 0), kGrey(0xC0, 0xC0, 0xC0);

// make builds a new object for each run, because the list takes it over. The background goes on
// both pages first, and the reference then paints the expected result on its own page.
struct BurnCase {
    const char* name;
    std::function<std::unique_ptr<CDrawObj>()> make;
    Painter reference;
    Painter background;
};

// The scale of 0.5 turns the corners (20, 20) and (120, 80) into (10, 10) and (60, 40), the 50 by
// 30 box of the reference.
std::unique_ptr<CDrawObj> Rectangle() {
    // Drawn at 200 %: the burn-in brings it back to page pixels.
    auto r = std::make_unique<CDrawRect>(CRect(20, 20, 120, 80));
    r->m_posScale = 0.5f;
    r->m_bBrush = 1;
    r->m_logbrush.colour = RGB(255, 0, 0);
    return r;
}

// Once ordered, the box covers x from 10 to 110 and y from 30 to 60. The pen is off, so just the
// fill is combined with the page.
std::unique_ptr<CDrawObj> Highlight() {
    auto r = std::make_unique<CDrawRect>(CRect(110, 60, 10, 30));  // drawn backwards
    r->m_nShape = SHAPE_HIGHLIGHT;
    r->m_bPen = 0;
    r->m_bBrush = 1;
    r->m_logbrush.colour = RGB(255, 255, 0);
    return r;
}

// The black bar lies wholly under the highlight, while the blue block reaches 20 rows below it.
// This gives the tests points both inside and outside.
void Print(QPainter& p, int) {
    p.fillRect(20, 40, 60, 6, Qt::black);  // a line of print
    p.fillRect(60, 50, 40, 30, Qt::blue);
}

// The picture is put straight into the object, so no file is needed. It has a single colour, so
// stretching 3 by 3 pixels over 40 by 30 brings in no other shades.
std::unique_ptr<CDrawObj> Picture(int border) {
    auto b = std::make_unique<CDrawBitmap>(CRect(20, 20, 60, 50));
    img::allocateImage(b->m_picture, 3, 3, 24);
    img::fillImage(b->m_picture, 0x00FF00);
    b->m_bPen = border != 0;
    b->m_borderKind = border;
    return b;
}

// No text is set, so the reference has to match just the body and the shadow.
std::unique_ptr<CDrawObj> Note() {
    auto t = std::make_unique<CDrawText>(CRect(10, 10, 90, 70), 1.0f);
    t->m_nTextKind = TEXT_NOTE;
    t->m_bPen = 0;  // the shadow is black all the same
    return t;
}

// The green fill shows at 8 and 24 bits; on a one-bit page the object must fill with light grey
// instead.
std::unique_ptr<CDrawObj> TextBox() {
    auto t = std::make_unique<CDrawText>(CRect(10, 10, 90, 70), 1.0f);
    t->m_logbrush.colour = RGB(0, 255, 0);
    return t;
}

std::unique_ptr<CDrawObj> Field() {
    auto f = std::make_unique<CDrawCVField>(CRect(10, 10, 90, 40), 1.0f);
    // The blank also keeps Draw from loading a label, which it does for an empty one.
    f->m_label = " ";       // keeps the picture free of glyphs
    f->SetText("XXXX", 1);  // stored, never drawn
    return f;
}

const BurnCase kCases[] = {
    {"rectangle", Rectangle,
     [](QPainter& p, int) {
         p.fillRect(10, 10, 50, 30, Qt::black);
         // The default pen is 2 pixels wide and drawn inside, which leaves 46 by 26 of red.
         p.fillRect(12, 12, 46, 26, kRed);
     },
     nullptr},
    {"highlight", Highlight, [](QPainter& p, int) { Mask(p, QRect(10, 30, 100, 30), kYellow); },
     Print},
    {"picture", [] { return Picture(0); },
     [](QPainter& p, int) { p.fillRect(20, 20, 40, 30, kGreen); }, nullptr},
    {"pictureWithBorder", [] { return Picture(1); },
     [](QPainter& p, int) {
         p.fillRect(20, 20, 40, 30, kGreen);
         Frame(p, QRect(20, 20, 40, 30), 2, Qt::black);
     },
     nullptr},
    {"note", Note,
     [](QPainter& p, int bpp) {
         // Margin 3 points at 200 dpi: 8 pixels. A 2-colour page fills grey.
         p.fillRect(10, 10, 72, 52, bpp == 1 ? kGrey : QColor(Qt::white));
         // The box ends at (90, 70), so with a margin of 8 the shadow takes the last 8 rows and
         // columns, each strip starting 8 in at 18.
         p.fillRect(18, 62, 72, 8, Qt::black);
         p.fillRect(82, 18, 8, 52, Qt::black);
     },
     nullptr},
    {"textBox", TextBox,
     [](QPainter& p, int bpp) {
         p.fillRect(10, 10, 80, 60, bpp == 1 ? kGrey : kGreen);
         Frame(p, QRect(10, 10, 80, 60), 2, Qt::black);
     },
     nullptr},
    {"field", Field,
     [](QPainter& p, int) {
         p.fillRect(10, 10, 80, 30, kGrey);
         Frame(p, QRect(10, 10, 80, 30), 2, Qt::black);
     },
     nullptr},
};

// Points into kCases, which lives as long as the program. PrintTo lets the test library name a
// failing case in words.
struct BurnParam {
    const BurnCase* c;
    int bpp;
    friend void PrintTo(const BurnParam& p, std::ostream* os) {
        *os << p.c->name << " at " << p.bpp;
    }
};

// Seven cases at three depths make 21 runs.
std::vector<BurnParam> AllCases() {
    std::vector<BurnParam> all;
    for (const BurnCase& c : kCases)
        for (int bpp : {1, 8, 24})
            all.push_back({&c, bpp});
    return all;
}

// Scans row by row, so first is the topmost difference, and it is left alone when there is none.
// The bounds come from a, so b must be at least as large.
int Differences(const img::ImageRecord& a, const img::ImageRecord& b, QPoint* first) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (img::pixelRgb(a, x, y) != img::pixelRgb(b, x, y) && n++ == 0)
                *first = {x, y};
    return n;
}

}  // namespace

class BurnIns : public ::testing::TestWithParam<BurnParam> {};

TEST_P(BurnIns, MatchesTheReferenceAtThePagesDepth) {
    const BurnCase& c = *GetParam().c;
    const int bpp = GetParam().bpp;
    img::ImageRecord page = Page(bpp, c.background);
    CDrawObjList list;
    // release() hands the object to the list, which owns it from here on.
    list.AddTail(c.make().release());
    // With false as the last argument the objects stay in the list; with true they are deleted
    // once drawn.
    ASSERT_EQ(BurnIn(list, page, nullptr, false), 1);
    EXPECT_EQ(page.bitsPerPixel, bpp);
    EXPECT_EQ(list.GetCount(), 1);  // printing keeps the objects

    img::ImageRecord expected = Page(bpp, c.background);
    Paint(expected, c.reference);
    QPoint at;
    EXPECT_EQ(Differences(page, expected, &at), 0)
        << "first at (" << at.x() << ", " << at.y() << "): got " << std::hex
        << img::pixelRgb(page, at.x(), at.y()) << " want "
        << img::pixelRgb(expected, at.x(), at.y());
}

INSTANTIATE_TEST_SUITE_P(EachKindAndDepth, BurnIns, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) {
                             // Test names may hold just letters, digits and underscores and must
                             // differ, as in "note_8bit".
                             return std::string(info.param.c->name) + "_" +
                                    std::to_string(info.param.bpp) + "bit";
                         });

TEST(BurnInHighlight, PrintStaysReadableOnAFaxPage) {
    img::ImageRecord page = Page(1, Print);
    CDrawObjList list;
    list.AddTail(Highlight().release());
    ASSERT_EQ(BurnIn(list, page, nullptr, true), 1);
    EXPECT_TRUE(list.IsEmpty());                        // flattening deletes what it drew
    // (30, 42) lies in the black bar and (15, 35) on bare paper, both under the highlight. Yellow
    // must come out white at one bit, or a fax would lose the text.
    EXPECT_EQ(img::pixelRgb(page, 30, 42), 0u);         // print under the highlight
    EXPECT_EQ(img::pixelRgb(page, 15, 35), 0xFFFFFFu);  // paper under it
}

TEST(BurnInHighlight, TranslucentOverColour) {
    // At 24 bits the result of the AND can be read directly: blue 0000FF with yellow FFFF00 leaves
    // 000000, while white takes on the yellow.
    img::ImageRecord page = Page(24, Print);
    CDrawObjList list;
    list.AddTail(Highlight().release());
    ASSERT_EQ(BurnIn(list, page, nullptr, true), 1);
    EXPECT_EQ(img::pixelRgb(page, 15, 35), 0xFFFF00u);  // paper turns yellow
    EXPECT_EQ(img::pixelRgb(page, 30, 42), 0u);         // print stays black
    EXPECT_EQ(img::pixelRgb(page, 70, 55), 0u);         // blue AND yellow
    EXPECT_EQ(img::pixelRgb(page, 70, 65), 0x0000FFu);  // below the highlight
}

// Horizontal lines must reach both end points, while a diagonal stops short so that its stroke
// stays within its corners.
TEST(BurnInLine, StraightLinesRunEndToEndDiagonalsArePulledIn) {
    img::ImageRecord page = Page(24, nullptr);
    CDrawObjList list;
    auto* flat = new CDrawRect({10, 20, 100, 20});
    flat->m_nShape = SHAPE_LINE;
    auto* diagonal = new CDrawRect({60, 80, 20, 40});  // drawn upwards
    diagonal->m_nShape = SHAPE_LINE;
    // With this pen each end is expected 2 pixels further in, so (60, 80) becomes (58, 78).
    diagonal->m_logpen.width = {4, 4};
    list.AddTail(flat);
    list.AddTail(diagonal);
    ASSERT_EQ(BurnIn(list, page, nullptr, false), 1);
    int first = -1, last = -1;
    // Row 19 or 20 will do, as a pen of even width has no middle row. The first dark column sets
    // first, and each one sets last.
    for (int x = 0; x < page.width; ++x)
        if (img::pixelRgb(page, x, 20) == 0 || img::pixelRgb(page, x, 19) == 0)
            (first < 0 ? first : last) = x, last = x;
    EXPECT_EQ(first, 10);
    EXPECT_GE(last, 99);
    EXPECT_LE(last, 100);
    // The diagonal ran from (58, 78) to (22, 42): its far corners stay white.
    EXPECT_EQ(img::pixelRgb(page, 60, 80), 0xFFFFFFu);
    EXPECT_EQ(img::pixelRgb(page, 19, 39), 0xFFFFFFu);
    // The middle of the diagonal must be black, or the two white corners would also pass with no
    // line at all.
    EXPECT_EQ(img::pixelRgb(page, 40, 60), 0u);
}

TEST(BurnInText, InkStaysInsideItsBoxAtEveryDepth) {
    for (int bpp : {1, 8, 24}) {
        img::ImageRecord page = Page(bpp, nullptr);
        auto* t = new CDrawText({5, 5, 115, 60}, 1.0f);
        // Without the pen there is no frame to be counted as ink.
        t->m_bPen = 0;
        t->m_size = "10";
        // At 200 dpi 10 points are 28 pixels, and the box less its insets is 33 rows high. The
        // later lines therefore do not fit and must be cut off.
        t->SetText("Wg\r\nWg\r\nWg\r\nWg", 4);
        CDrawObjList list;
        list.AddTail(t);
        ASSERT_EQ(BurnIn(list, page, nullptr, true), 1);
        int inside = 0, outside = 0;
        // Counts dark pixels on both sides of the inner box; its insets are 5 and 4 points, or 14
        // and 11 pixels. On the one-bit page this also needs the light grey fill to come out
        // white.
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x)
                if ((img::pixelRgb(page, x, y) & 0xFF) < 0x80)
                    ++(x >= 5 + 14 && x < 115 - 14 && y >= 5 + 11 && y < 60 - 11 ? inside
                                                                                 : outside);
        // Some ink is required, since an object that drew nothing would pass the check below.
        EXPECT_GT(inside, 20) << bpp;
        EXPECT_EQ(outside, 0) << bpp;  // clipped to the box less its insets
    }
}

// Handles are drawn by inverting, so a second pass over the same squares removes them. An object
// that is not selected shows none.
TEST(Handles, InvertedOnTheScreenAndGoneWhenDrawnTwice) {
    QImage screen(60, 60, QImage::Format_RGB32);
    screen.fill(Qt::white);
    CDrawRect obj({10, 10, 50, 40});
    {
        CImageDC dc(&screen);
        obj.DrawHandles(&dc, DRAW_NORMAL);
    }
    EXPECT_EQ(screen.pixel(10, 10), qRgb(255, 255, 255));
    {
        CImageDC dc(&screen);
        obj.DrawHandles(&dc, DRAW_SELECTED);
    }
    // The square around (10, 10) covers 7 to 13 in both directions, so (14, 14) is the first pixel
    // past it.
    EXPECT_EQ(screen.pixel(7, 7), qRgb(0, 0, 0));
    EXPECT_EQ(screen.pixel(13, 13), qRgb(0, 0, 0));
    EXPECT_EQ(screen.pixel(14, 14), qRgb(255, 255, 255));
    EXPECT_EQ(screen.pixel(30, 25), qRgb(255, 255, 255));  // centre: no handle
    EXPECT_EQ(screen.pixel(30, 40), qRgb(0, 0, 0));        // handle 6
    {
        CImageDC dc(&screen);
        // The state differs from the first pass, but the same squares must be inverted for the
        // screen to turn all white again.
        obj.DrawHandles(&dc, DRAW_ACTIVE);
    }
    QImage white(60, 60, QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_EQ(screen, white);
    // Never into a page.
    img::ImageRecord page = Page(24, nullptr);
    {
        // The same call on a page must leave it as it was, even for a selected object.
        CPageDC dc(page);
        obj.DrawHandles(&dc, DRAW_SELECTED);
        ASSERT_EQ(dc.Commit(), 1);
    }
    EXPECT_EQ(img::pixelRgb(page, 10, 10), 0xFFFFFFu);
}
