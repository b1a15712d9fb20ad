// A text object keeps its size from the screen to the page and to paper: at
// 100 % on the screen, burnt into a 200-dpi page, and that page printed to a
// PDF at its own size (objects reach a printer only burnt into the page).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <memory>

#include "fakes.h"
#include "pelvwr/draw/drawhost.h"
#include "pelvwr/draw/drawobjlist.h"
#include "pelvwr/draw/drawtext.h"
#include "pelx/afx/dc.h"
#include "pelx/imaging/paint.h"
#include "pelx/imaging/pdfreader.h"
#include "pelx/testing/isolatedtest.h"

namespace img = pelx::imaging;

namespace {

QRect Ink(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

class TextOnPaper : public pelx::testing::IsolatedTest {};

TEST_F(TextOnPaper, ScreenPageAndPdfMatch) {
    FakeDocument doc;  // 200 dpi, 24 bits
    auto make = [&] {
        auto t = std::make_unique<CDrawText>(CRect(100, 100, 1500, 400), 1.0f);
        t->m_pDocument = &doc;
        t->m_bPen = 0;
        t->m_face = "DejaVu Sans";
        t->m_size = "24";
        t->SetText("Harbour 12\r\nPages: 3", 2);
        return t;
    };
    // A letter page at 200 dpi, the text burnt in.
    img::ImageRecord page;
    page.xResolution = page.yResolution = 200;
    ASSERT_EQ(img::allocateImage(page, 1700, 2200, 24), 1);
    img::fillImage(page, 0xFFFFFF);
    page.xResolution = page.yResolution = 200;
    CDrawObjList list;
    list.AddTail(make().release());
    ASSERT_EQ(BurnIn(list, page, nullptr, false), 1);
    const QImage burnt = img::toQImage(page);
    const QRect onPage = Ink(burnt);
    ASSERT_GT(onPage.height(), 67 + 40);  // two lines, 67 pixels apart (24 points at 200 dpi)

    // On the screen at 100 %.
    {
        auto t = make();
        QImage screen(1700, 600, QImage::Format_RGB32);
        screen.fill(Qt::white);
        CImageDC dc(&screen);
        t->Draw(&dc, nullptr, false);
        const QRect shown = Ink(screen);
        EXPECT_NEAR(shown.width(), onPage.width(), 2);
        EXPECT_NEAR(shown.height(), onPage.height(), 2);
        // The screen keeps its insets in screen pixels (4 down, 5 in), the
        // page in points (4 and 5 points): the text sits a little higher.
        EXPECT_NEAR(shown.top(), onPage.top() - (11 - 4), 2);
        EXPECT_NEAR(shown.left(), onPage.left() - (14 - 5), 2);
    }

    // Printed: the page at its own size in inches.
    const std::string pdf = (tempDir() / "page.pdf").string();
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setPageSize(QPageSize(QSizeF(8.5, 11), QPageSize::Inch));
        printer.setFullPage(true);
        printer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&printer);
        const double dots = printer.resolution() / 200.0;
        painter.drawImage(QRectF(0, 0, burnt.width() * dots, burnt.height() * dots), burnt);
    }
    img::ImageRecord printed;
    ASSERT_EQ(img::loadPdfPage(pdf, 1, printed), 1);
    ASSERT_GT(printed.yResolution, 0);
    const QRect onPaper = Ink(img::toQImage(printed));
    const double scale = double(printed.yResolution) / 200.0;
    EXPECT_NEAR(onPaper.height(), onPage.height() * scale, 3 * scale);
    EXPECT_NEAR(onPaper.width(), onPage.width() * scale, 3 * scale);
    EXPECT_NEAR(onPaper.top(), onPage.top() * scale, 3 * scale);
    EXPECT_NEAR(onPaper.left(), onPage.left() * scale, 3 * scale);
}

}  // namespace
