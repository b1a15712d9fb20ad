// Blank-page detection on scanned-looking A4 pages at 150 dpi: blank pages
// with the usual dirt of a scan, and pages with little content.

#include "pelx/imaging/blankpage.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <functional>
#include <random>
#include <string>

#include "pelx/imaging/convert.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/paint.h"

using namespace pelx::imaging;

namespace {

// Runs the blank-page detector over synthetic scans. A case's draw function paints on noisy paper,
// scannedPage turns the canvas into an ImageRecord of 1, 8 or 24 bits, and the verdict is compared
// with the flag stored beside the drawing. Fixed random seeds make paper and specks repeat from
// run to run. The option tests pick pages out of kCases by index, so the order of that table
// matters.
constexpr int kDpi = 150, kWidth = 1240, kHeight = 1754;
// Rounds to the nearest pixel: 25 mm is 147.6, so 148.
int px(double mm) {
    return int(mm * kDpi / 25.4 + 0.5);
}

// Paper with a little scanner noise, then what the case draws on it.
ImageRecord scannedPage(const std::function<void(QPainter&)>& draw, int bpp) {
    QImage canvas(kWidth, kHeight, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(canvas.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            // Grey runs from 244 to 252 and blue is 4 lower, which gives slightly yellow paper.
            const int v = 244 + int(random() % 9);
            row[x] = qRgb(v, v, v - 4);
        }
    }
    {
        // The inner scope ends the painter before the canvas is read below.
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
    }
    ImageRecord image;
    // EXPECT, not ASSERT, because ASSERT returns without a value and this function returns a
    // record.
    EXPECT_EQ(fromQImage(canvas, image, 24), kSuccess);
    image.xResolution = image.yResolution = kDpi;
    if (bpp == 8) {
        EXPECT_EQ(convertToGrey8(image), kSuccess);
    } else if (bpp == 1) {
        EXPECT_EQ(convertToBlackWhite(image, 128), kSuccess);
    }
    return image;
}

// The size is in points and becomes whole pixels at kDpi: 11 points give 22. yMm places the
// baseline, not the top of the letters.
void text(QPainter& p, int pointSize, QColor colour, const QString& s, double yMm) {
    QFont font("DejaVu Sans");
    font.setPixelSize(pointSize * kDpi / 72);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(px(25), px(yMm), s);
}

struct PageCase {
    const char* name;
    std::function<void(QPainter&)> draw;
    bool blank;
};

// BlankPageOptionsTest uses entries 1 and 5 by position, so add new cases at the end.
const PageCase kCases[] = {
    {"Blank", [](QPainter&) {}, true},
    {"Specks",
     [](QPainter& p) {
         std::mt19937 random(3);
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(10, 10, 10));
         // Radii run from 1 to 2 pixels across and 1 to 1.5 down.
         for (int i = 0; i < 60; ++i)
             p.drawEllipse(QPointF(random() % kWidth, random() % kHeight), 1.0 + i % 3 * 0.5,
                           1.0 + i % 2 * 0.5);
     },
     true},
    {"PunchedHoles",
     [](QPainter& p) {
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(30, 30, 30));
         // Two holes of 6 mm, 80 mm apart and centred on the page height, 12 mm from the left
         // edge.
         for (double y : {kHeight / 2.0 - px(40), kHeight / 2.0 + px(40)})
             p.drawEllipse(QPointF(px(12), y), px(3), px(3));
     },
     true},
    {"ScannerEdgeShadow",
     [](QPainter& p) {
         p.fillRect(kWidth - px(4), 0, px(4), kHeight, QColor(90, 90, 90));
         p.fillRect(0, 0, kWidth, px(2), QColor(140, 140, 140));
         p.fillRect(0, kHeight - px(1), kWidth, px(1), QColor(20, 20, 20));
     },
     true},
    {"ShowThroughFromTheBack",
     [](QPainter& p) {
         // Grey 205 lies at least 35 levels below the paper, faint but spread over 30 lines.
         for (int line = 0; line < 30; ++line)
             text(p, 11, QColor(205, 205, 205), "Mirrored text seen through thin paper",
                  40 + line * 7);
     },
     true},
    {"OneLineOfText",
     [](QPainter& p) { text(p, 11, QColor(25, 25, 25), "Please find the invoice enclosed.", 60); },
     false},
    {"OneLineNearTheMargin",
     [](QPainter& p) { text(p, 10, QColor(25, 25, 25), "Page 2 of 2", 285); }, false},
    {"FullPagePhoto",
     [](QPainter& p) {
         // Covers the whole sheet, so no paper tone is left to compare the picture with.
         QLinearGradient g(0, 0, kWidth, kHeight);
         g.setColorAt(0, QColor(60, 50, 40));
         g.setColorAt(1, QColor(90, 80, 70));
         p.fillRect(0, 0, kWidth, kHeight, g);
     },
     false},
    {"Photo",
     [](QPainter& p) {
         QLinearGradient g(0, 0, 800, 600);
         g.setColorAt(0, QColor(200, 40, 40));
         g.setColorAt(1, QColor(20, 90, 200));
         p.fillRect(px(30), px(30), 800, 600, g);
     },
     false},
};

// Points into kCases, which lives as long as the program.
struct DepthCase {
    const PageCase* page;
    int bpp;
};
void PrintTo(const DepthCase& c, std::ostream* os) {
    *os << c.page->name << "_" << c.bpp << "bit";
}

class BlankPageTest : public ::testing::TestWithParam<DepthCase> {};

TEST_P(BlankPageTest, KeepsExactlyThePagesWithContent) {
    const DepthCase& c = GetParam();
    const ImageRecord page = scannedPage(c.page->draw, c.bpp);
    BlankPageResult result;
    ASSERT_EQ(detectBlankPage(page, result), kSuccess);
    EXPECT_EQ(result.blank, c.page->blank) << "ink " << result.inkFraction;
}

std::vector<DepthCase> allCases() {
    std::vector<DepthCase> cases;
    // Must loop by reference: the address of a copy would dangle once the loop moves on.
    for (const PageCase& page : kCases)
        for (int bpp : {1, 8, 24})
            cases.push_back({&page, bpp});
    return cases;
}

// Test names may hold only letters, digits and underscores and must be unique, hence forms such as
// Blank_8bit.
INSTANTIATE_TEST_SUITE_P(Pages, BlankPageTest, ::testing::ValuesIn(allCases()),
                         [](const auto& info) {
                             return std::string(info.param.page->name) + "_" +
                                    std::to_string(info.param.bpp) + "bit";
                         });

TEST(BlankPageOptionsTest, ThresholdAndArgumentsAreTheCallers) {
    const ImageRecord page = scannedPage(kCases[5].draw, 8);  // one line of text
    BlankPageResult result;
    ASSERT_EQ(detectBlankPage(page, result), kSuccess);
    EXPECT_FALSE(result.blank);
    BlankPageOptions lax;
    // One percent above the measured ink flips the verdict whether or not the limit itself counts
    // as blank.
    lax.maxInkFraction = result.inkFraction * 1.01;
    ASSERT_EQ(detectBlankPage(page, result, lax), kSuccess);
    EXPECT_TRUE(result.blank);

    BlankPageOptions bad;
    bad.inkContrast = 0;
    EXPECT_EQ(detectBlankPage(page, result, bad), kErrInvalidParameter);
    ImageRecord none;
    EXPECT_EQ(detectBlankPage(none, result), kErrNoImage);
}

TEST(BlankPageOptionsTest, SpecksAreCounted) {
    const ImageRecord page = scannedPage(kCases[1].draw, 1);
    BlankPageResult result;
    ASSERT_EQ(detectBlankPage(page, result), kSuccess);
    // Well below the 60 drawn, as random specks may touch or run off the page.
    EXPECT_GT(result.specks, 30);
    EXPECT_EQ(result.inkFraction, 0.0);
}

}  // namespace
