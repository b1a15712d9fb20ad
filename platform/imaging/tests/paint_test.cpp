// Painting image records into a QPainter with the display options.

#include <gtest/gtest.h>

#include <QPainter>

#include "testimages.h"

namespace pelx::imaging::test {
namespace {

// Gives the raw palette index of a pixel in a 1-bit image, not its colour. The leftmost pixel sits
// in the top bit: x = 2 shifts byte 0 right by 5.
int bitIndex(const ImageRecord& image, int x, int y) {
    return (image.scanLine(y)[x / 8] >> (7 - x % 8)) & 1;
}

// The odd fill colour marks untouched pixels: where a test still reads (1, 2, 3), nothing was
// painted.
QImage canvas(int w, int h) {
    QImage c(w, h, QImage::Format_RGB32);
    c.fill(qRgb(1, 2, 3));
    return c;
}

// The loop only sets bits for white cells, so the black ones rely on allocateImage leaving the
// pixels zero.
ImageRecord checkerboard(int32_t size) {
    ImageRecord image;
    EXPECT_EQ(allocateImage(image, size, size, 1), kSuccess);  // 0 black, 1 white
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x)
            if ((x + y) % 2)
                image.scanLine(y)[x / 8] |= uint8_t(0x80 >> (x % 8));
    return image;
}

TEST(Paint, QImageRoundTripAtEveryDepth) {
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        ImageRecord image = makePattern(19, 7, bpp);
        QImage q = toQImage(image);
        ASSERT_FALSE(q.isNull());
        // QImage::pixel puts alpha in the top byte, so it is masked off before comparing with
        // pixelRgb.
        EXPECT_EQ(q.pixel(3, 2) & 0xFFFFFF, pixelRgb(image, 3, 2)) << bpp;
        ImageRecord back;
        // Asking for bpp brings the image back at its own depth, whatever format the QImage used.
        ASSERT_EQ(fromQImage(q, back, bpp), kSuccess);
        EXPECT_EQ(back.bitsPerPixel, bpp);
        EXPECT_EQ(countDifferences(image, back), 0) << bpp;
    }
    EXPECT_TRUE(toQImage(ImageRecord{}).isNull());
}

TEST(Paint, OneToOneGivesThePixels) {
    ImageRecord image = makePattern(40, 30, 24);
    // The expected pixel is read after this change, so both sides of the comparison see the same
    // row order.
    image.orientation = RowOrder::TopDown;
    QImage c = canvas(50, 40);
    QPainter p(&c);
    // The null source rectangle stands for the whole image. Page pixel (12, 9) lands at canvas
    // (17, 14) because the target starts at (5, 5).
    ASSERT_EQ(paintImage(p, image, QRect(5, 5, 40, 30), QRect(), 0), kSuccess);
    p.end();
    EXPECT_EQ(c.pixel(5 + 12, 5 + 9) & 0xFFFFFF, pixelRgb(image, 12, 9));
    EXPECT_EQ(c.pixel(2, 2), qRgb(1, 2, 3));  // outside the target
}

TEST(Paint, SourceRectangleAndClip) {
    ImageRecord image = makePattern(100, 100, 8);
    QImage c = canvas(20, 20);
    QPainter p(&c);
    p.setClipRect(QRect(0, 0, 10, 20));
    // The part (50, 50)-(69, 69) of the page, 1:1, only the left half visible.
    ASSERT_EQ(paintImage(p, image, QRect(0, 0, 20, 20), QRect(50, 50, 20, 20), 0), kSuccess);
    p.end();
    // Canvas (3, 4) plus the source origin (50, 50) is page (53, 54). (9, 19) is the last column
    // inside the clip, and x = 15 lies beyond it.
    EXPECT_EQ(c.pixel(3, 4) & 0xFFFFFF, pixelRgb(image, 53, 54));
    EXPECT_EQ(c.pixel(9, 19) & 0xFFFFFF, pixelRgb(image, 59, 69));
    EXPECT_EQ(c.pixel(15, 4), qRgb(1, 2, 3));
}

TEST(Paint, BlackAndWhiteViewsWhenShrinking) {
    // Going from 64 to 16 makes each target pixel cover a 4x4 block with 8 black and 8 white
    // cells. Their average is 127.5, hence the tolerance of 2 around 128.
    ImageRecord board = checkerboard(64);
    auto paintWith = [&](uint32_t options) {
        QImage c = canvas(16, 16);
        QPainter p(&c);
        EXPECT_EQ(paintImage(p, board, QRect(0, 0, 16, 16), QRect(), options), kSuccess);
        return c;
    };
    // Gray view averages: mid grey everywhere.
    QImage grey = paintWith(kDisplayGrayView);
    EXPECT_NEAR(qRed(grey.pixel(8, 8)), 128, 2);
    // Black view keeps black: every cell has a black pixel.
    QImage black = paintWith(kDisplayBlackView);
    EXPECT_EQ(black.pixel(8, 8) & 0xFFFFFF, 0u);
    // Normal view samples: only black or white.
    QImage normal = paintWith(0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            int v = qRed(normal.pixel(x, y));
            EXPECT_TRUE(v == 0 || v == 255) << v;
        }
}

TEST(Paint, BottomUpRecordsPaintUpright) {
    ImageRecord image;
    ASSERT_EQ(allocateImage(image, 2, 2, 24), kSuccess);
    image.orientation = RowOrder::BottomUp;
    // Six bytes are the two 24-bit pixels of one row. memoryRow counts rows as stored, while
    // scanLine counts them from the top of the picture. The other row stays zero, which is black.
    std::fill_n(image.memoryRow(0), 6, 255);  // memory row 0: the bottom, white
    QImage c = canvas(2, 2);
    QPainter p(&c);
    ASSERT_EQ(paintImage(p, image, QRect(0, 0, 2, 2), QRect(), 0), kSuccess);
    p.end();
    EXPECT_EQ(c.pixel(0, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(c.pixel(0, 1) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(Paint, DisplayPaletteAndFixedMode) {
    ImageRecord grey = makePattern(4, 4, 8, true);
    ImageRecord colour = makePattern(4, 4, 8, false);
    ImageRecord rgb = makePattern(4, 4, 24);
    // A grey image keeps its own palette even in fixed mode; only the colour one is replaced
    // there.
    EXPECT_EQ(displayPalette(grey, kDisplayFixedPalette)[17], grey.palette[17]);
    EXPECT_EQ(displayPalette(colour, 0)[17], colour.palette[17]);
    EXPECT_EQ(displayPalette(colour, kDisplayFixedPalette).size(), 256u);
    EXPECT_NE(displayPalette(colour, kDisplayFixedPalette)[17], colour.palette[17]);
    EXPECT_EQ(displayPalette(rgb).size(), 256u);
    setDisplayOptions(kDisplayGrayView | kDisplaySmooth);
    EXPECT_EQ(displayOptions(), kDisplayGrayView | kDisplaySmooth);
    // The options outlive the test, so they go back to 0 for whichever test runs next.
    setDisplayOptions(0);

    // In fixed mode colours show through the 6x6x6 cube.
    ImageRecord odd;
    ASSERT_EQ(allocateImage(odd, 1, 1, 24), kSuccess);
    // Each channel goes to the nearest of six levels 51 apart: 0x3C (60) to 51, 0x82 (130) to 153
    // and 0x14 (20) to 0, which makes 0x339900.
    ASSERT_EQ(fillImage(odd, 0x3C8214), kSuccess);
    QImage c = canvas(1, 1);
    QPainter p(&c);
    ASSERT_EQ(paintImage(p, odd, QRect(0, 0, 1, 1), QRect(), kDisplayFixedPalette), kSuccess);
    p.end();
    EXPECT_EQ(c.pixel(0, 0) & 0xFFFFFF, 0x339900u);
}

TEST(Paint, CanvasBurnsDrawingIntoThePage) {
    // A 1-bit page kept bottom-up: the drawn black box lands upright, in the
    // page's own palette order, and the depth stays 1 bit.
    ImageRecord page;
    ASSERT_EQ(allocateImage(page, 40, 30, 1), kSuccess);
    page.palette[0] = {255, 255, 255, 0};
    page.palette[1] = {0, 0, 0, 0};
    page.orientation = RowOrder::BottomUp;
    ImageCanvas canvas(page);
    ASSERT_TRUE(canvas.isValid());
    {
        // The inner block ends the painter before commit reads the canvas.
        QPainter p(&canvas.canvas());
        p.fillRect(QRect(2, 3, 5, 4), Qt::black);
        p.fillRect(QRect(20, 20, 5, 5), QColor(240, 240, 240));  // light: stays white
    }
    ASSERT_EQ(canvas.commit(), kSuccess);
    EXPECT_EQ(page.bitsPerPixel, 1);
    EXPECT_EQ(page.orientation, RowOrder::BottomUp);
    EXPECT_EQ(pixelRgb(page, 2, 3), 0u);
    // The box covers x 2 to 6 and y 3 to 6, so (6, 6) is its last corner, while (7, 6) and (2, 2)
    // lie just outside. A page written upside down would have the box in rows 23 to 26.
    EXPECT_EQ(pixelRgb(page, 6, 6), 0u);
    EXPECT_EQ(pixelRgb(page, 7, 6), 0xFFFFFFu);
    EXPECT_EQ(pixelRgb(page, 2, 2), 0xFFFFFFu);
    EXPECT_EQ(pixelRgb(page, 22, 22), 0xFFFFFFu);
    // The colour checks alone would still pass if commit swapped both the palette and the bits;
    // this one would not.
    EXPECT_EQ(bitIndex(page, 2, 3), 1);  // black is index 1, as the page had it
}

TEST(Paint, Errors) {
    QImage c = canvas(4, 4);
    QPainter p(&c);
    ImageRecord empty;
    EXPECT_EQ(paintImage(p, empty, QRect(0, 0, 4, 4)), kErrNoImage);
    ImageRecord image = makePattern(4, 4, 8);
    EXPECT_EQ(paintImage(p, image, QRect()), kErrInvalidParameter);
    // The source rectangle starts at (10, 10) and so lies wholly outside the 4x4 image.
    EXPECT_EQ(paintImage(p, image, QRect(0, 0, 4, 4), QRect(10, 10, 2, 2)), kErrInvalidParameter);
}

}  // namespace
}  // namespace pelx::imaging::test
