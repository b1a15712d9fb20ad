// Text layout: line splitting, the lines drawn, font sizes on screen and in
// the page, and cover-page field labels.
#include <gtest/gtest.h>

#include <QImage>

#include "fakes.h"
#include "pelvwr/draw/drawtext.h"
#include "pelvwr/draw/pagedc.h"
#include "pelx/imaging/imagerecord.h"

// One split: count is the announced number of lines, an upper limit and not a promise.
struct SplitCase {
    const char* name;
    const char* text;
    int count;
    std::vector<std::string> lines;
    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
};

class Splits : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Splits, BreaksAtCrLfLoneCrAndLf) {
    EXPECT_EQ(SplitTextLines(GetParam().text, GetParam().count), GetParam().lines);
}

// In "mixed", CR, CR, LF and CR LF are four breaks, which gives five lines, two of them empty.
// When count is reached, the last line takes the rest unsplit, as "b\r\nc" does. A break at the
// end opens one more empty line, and a count of 0 gives no lines at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, Splits,
    ::testing::Values(SplitCase{"crlf", "ab\r\ncd\r\nef", 3, {"ab", "cd", "ef"}},
                      SplitCase{"loneCr", "ab\rcd", 2, {"ab", "cd"}},
                      SplitCase{"loneLf", "ab\ncd", 2, {"ab", "cd"}},
                      SplitCase{"mixed", "a\r\rb\n\r\nc", 5, {"a", "", "b", "", "c"}},
                      SplitCase{"fewerBreaksThanCount", "ab\r\ncd", 6, {"ab", "cd"}},
                      SplitCase{"moreBreaksThanCount", "a\r\nb\r\nc", 2, {"a", "b\r\nc"}},
                      SplitCase{"endsWithBreak", "ab\r\n", 3, {"ab", ""}},
                      SplitCase{"crAtEnd", "ab\r", 2, {"ab", ""}},
                      SplitCase{"noLines", "ab", 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextLines, OnlyTheLinesFoundAreKept) {
    CDrawText text({0, 0, 100, 100}, 1.0f);
    text.SetText("one\r\ntwo", 7);  // announced 7, found 2
    // m_nLines keeps the announced 7 although two lines were found, so code that walks the lines
    // must go by the size of Lines().
    EXPECT_EQ(text.m_nLines, 7);
    EXPECT_EQ(text.Lines(), (std::vector<std::string>{"one", "two"}));
    QImage screen(120, 120, QImage::Format_RGB32);
    screen.fill(Qt::white);
    CImageDC dc(&screen);
    text.Draw(&dc, nullptr, false);  // must not read lines that were never set
    // One line: the whole text in one piece, breaks and all.
    text.SetText("one\r\ntwo", 1);
    EXPECT_EQ(text.Lines(), std::vector<std::string>{"one\r\ntwo"});
}

TEST(TextLines, FontSizeIsTheDecimalValue) {
    CDrawText text({0, 0, 1, 1}, 1.0f);
    // Leading blanks are skipped and reading stops at the first character that is not a digit.
    // Text without a number gives 0, so callers must expect that size.
    for (auto [size, value] : {std::pair{"18", 18}, {" 9", 9}, {"12pt", 12}, {"", 0}, {"x", 0}}) {
        text.m_size = size;
        EXPECT_EQ(text.GetFontSize(), value) << size;
    }
}

namespace {
// The box around the dark pixels of an image.
QRect Ink(const QImage& image) {
    // Starts as a null rectangle, which adds nothing to a union, so the first dark pixel sets the
    // box. An image without dark pixels returns it empty.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}
}  // namespace

// The same text at 100 % on screen and burnt into a 200-dpi page covers the
// same pixels' size; at 50 % half of it.
TEST(TextSize, ScreenMatchesThePage) {
    FakeDocument doc;
    // Each drawing gets a new object, since Rescale() changes the one it is called on. The pen is
    // off because a border would count as ink and hide the size of the text.
    auto make = [&] {
        auto t = std::make_unique<CDrawText>(CRect(10, 10, 560, 200), 1.0f);
        t->m_pDocument = &doc;
        t->m_bPen = 0;
        t->SetText("HxgH\r\nHH", 2);
        return t;
    };
    pelx::imaging::ImageRecord page;
    page.xResolution = page.yResolution = 200;
    ASSERT_EQ(pelx::imaging::allocateImage(page, 600, 240, 24), 1);
    pelx::imaging::fillImage(page, 0xFFFFFF);
    {
        auto t = make();
        // The page shows the text only after Commit(), so it must come before the page is measured
        // below.
        CPageDC dc(page);
        t->Draw(&dc, nullptr, true);
        ASSERT_EQ(dc.Commit(), 1);
    }
    const QRect burnt = Ink(pelx::imaging::toQImage(page));
    ASSERT_FALSE(burnt.isEmpty());
    // A single line of 50 pixels could not pass 70, so this also shows that the second line was
    // drawn.
    EXPECT_GT(burnt.height(), 50 + 20);  // two lines of 50 pixels (18 pt at 200 dpi)

    for (int zoom : {100, 50}) {
        auto t = make();
        // At 50 % the scale is 2 and the box shrinks to (5, 5)-(280, 100). The text has to shrink
        // with it, give or take 2 pixels for rounding.
        t->Rescale(100.0f / float(zoom), 1.0f);
        QImage screen(600, 240, QImage::Format_RGB32);
        screen.fill(Qt::white);
        CImageDC dc(&screen);
        t->Draw(&dc, nullptr, false);
        const QRect shown = Ink(screen);
        SCOPED_TRACE(zoom);
        EXPECT_NEAR(shown.width(), burnt.width() * zoom / 100, 2);
        EXPECT_NEAR(shown.height(), burnt.height() * zoom / 100, 2);
    }
}

TEST(TextSize, RescaleToTheSameScaleKeepsEverything) {
    CDrawText text({10, 20, 30, 40}, 0.5f);
    text.m_posScale = 0.5f;
    text.Rescale(0.5f, 1.0f);
    EXPECT_EQ(text.m_position, CRect(10, 20, 30, 40));
    // 0.5 / 0.25 = 2 doubles the coordinates; the call before had a factor of 1.
    text.Rescale(0.25f, 0.5f);
    EXPECT_EQ(text.m_position, CRect(20, 40, 60, 80));
}

TEST(FieldLabel, ComesFromTheStringTableByKind) {
    // Knows a single string, so that the other kinds have to fall back on the built-in labels.
    struct Doc : FakeDocument {
        std::string LoadString(unsigned id) const override {
            return id == 7412 ? "Re:" : std::string();
        }
    } doc;
    CDrawCVField field({0, 0, 200, 40}, 1.0f);
    field.m_pDocument = &doc;
    field.m_nTextKind = 12;
    field.LoadLabel();
    EXPECT_EQ(field.m_label, "Re:");
    // A module without the string: our own label.
    field.m_label.clear();
    field.m_nTextKind = 5;
    field.LoadLabel();
    EXPECT_EQ(field.m_label, "To");
    // String numbers do not simply follow the kind: 12 gives 7412, but 9 gives 7414. Kind 14 is
    // past the last one and gives 0.
    EXPECT_EQ(CDrawCVField::LabelStringId(9), 7414u);
    EXPECT_EQ(CDrawCVField::LabelStringId(14), 0u);
    // Each kind from 1 to 13 needs a built-in label, or its field would stay blank where the
    // string table has no entry.
    for (int kind = 1; kind <= 13; ++kind)
        EXPECT_FALSE(CDrawCVField::DefaultLabel(CDrawCVField::LabelStringId(kind)).empty()) << kind;
    EXPECT_EQ(field.m_logbrush.colour, 0xC0C0C0u);
}
