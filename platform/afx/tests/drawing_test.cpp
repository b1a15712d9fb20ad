// Device contexts: exclusive-or outlines, the view's overlay, regions,
// scaling, and the clipboard's image formats.
#include <QImage>
#include <cstdlib>
#include <cstring>

#include "afxtest.h"
#include "pelx/afx/clipboard.h"
#include "pelx/afx/dc.h"

namespace afxtest {
namespace {

using namespace sketch;

// Neighbouring pixels differ, so a stray or shifted pixel shows up. The channels stay within a
// byte: at most 63 * 4 = 252, 47 * 5 = 235 and 63 * 3 = 189.
QImage picture() {
    QImage img(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb(x * 4, y * 5, (x ^ y) * 3));
    return img;
}

class Drawing : public AfxTest {};

TEST_F(Drawing, ExclusiveOrOutlinesDrawnTwiceLeaveTheImageAsItWas) {
    const QImage before = picture();
    QImage img = before;
    {
        // The inner scope ends the device context before the image's bytes are compared.
        CImageDC dc(&img);
        // The second pass repeats the same calls, and inverting modes cancel themselves: a pixel d
        // under pen p becomes d ^ p, then d again.
        for (int pass = 0; pass < 2; ++pass) {
            dc.DrawFocusRect({5, 5, 40, 30});
            dc.SetROP2(R2_XORPEN);
            dc.SelectObject(CPen(PS_SOLID, 1, RGB(255, 255, 255)));
            dc.SelectObject(CBrush::Null());
            dc.Rectangle(10, 8, 50, 40);
            dc.SetROP2(R2_NOT);
            dc.MoveTo(0, 0);
            dc.LineTo(63, 20);
            dc.LineTo(30, 47);  // joined lines: the shared point is drawn once
            // This mode stores the complement of d ^ p. Doing it twice also restores d, because
            // the two complements cancel.
            dc.SetROP2(R2_NOTXORPEN);
            dc.SelectObject(CPen(PS_SOLID, 1, RGB(12, 200, 99)));
            dc.Rectangle(2, 2, 20, 20);
            dc.SetROP2(R2_COPYPEN);
            if (pass == 0) {
                // Without this check the test would also pass if nothing were drawn at all.
                EXPECT_NE(img, before);
            }
        }
    }
    ASSERT_EQ(img.sizeInBytes(), before.sizeInBytes());
    // Comparing the raw bytes also covers the unused fourth byte of each pixel, which QImage's own
    // comparison ignores in this format. The size check above keeps memcmp within both buffers.
    EXPECT_EQ(std::memcmp(img.constBits(), before.constBits(), img.sizeInBytes()), 0);
}

TEST_F(Drawing, RectangleCoversLeftTopButNotRightBottom) {
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        CImageDC dc(&img);
        dc.SelectObject(CPen(PS_SOLID, 1, RGB(0, 0, 0)));
        dc.SelectObject(CBrush(RGB(255, 0, 0)));
        // The right and bottom edges are exclusive: x runs from 2 to 9 and y from 3 to 11, so the
        // border's last pixel is (9, 11) and (10, 11) stays white.
        dc.Rectangle(2, 3, 10, 12);
    }
    EXPECT_EQ(img.pixelColor(2, 3), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(9, 11), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(10, 11), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(5, 6), QColor(Qt::red));
}

TEST_F(Drawing, RubberBandOnAViewGoesToTheOverlayAndComesOff) {
    ASSERT_TRUE(startApp());
    CSketchView* view = viewOf(newDocument());
    view->GetWidget()->resize(300, 200);
    pumpEvents();
    auto overlayIsBlack = [&] {
        const QImage& o = view->Overlay();
        for (int y = 0; y < o.height(); ++y)
            for (int x = 0; x < o.width(); ++x)
                if ((o.pixel(x, y) & 0xFFFFFF) != 0)
                    return false;
        return true;
    };
    view->OnLButtonDown(MK_LBUTTON, {10, 10});
    view->OnMouseMove(MK_LBUTTON, {60, 50});
    EXPECT_FALSE(overlayIsBlack());
    // The second move has to remove the band that ended at (60, 50) before drawing the larger one;
    // a leftover would fail the check after the button is released.
    view->OnMouseMove(MK_LBUTTON, {90, 70});
    // The flags are 0 because the button is no longer held when its release is reported.
    view->OnLButtonUp(0, {90, 70});
    EXPECT_TRUE(overlayIsBlack());
    ASSERT_EQ(view->GetDocument()->shapes.size(), 1u);
    EXPECT_EQ(view->GetDocument()->shapes[0].rect, CRect(10, 10, 90, 70));
}

TEST_F(Drawing, RegionsFillAndClip) {
    QImage img(40, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    CRgn a, b, both;
    a.CreateRectRgn(0, 0, 20, 20);
    b.CreateEllipticRgn(10, 10, 40, 40);
    // Exclusive-or keeps what lies in exactly one region. The ellipse is centred on (25, 25) with
    // radius 15, so (15, 15), about 14.1 away, lies in both and drops out. (5, 5) and (30, 30)
    // each lie in one, and (35, 3) in neither.
    both.CombineRgn(a, &b, RGN_XOR);
    {
        CImageDC dc(&img);
        dc.FillRgn(both, CBrush(RGB(0, 0, 255)));
    }
    for (const CPoint p : {CPoint{5, 5}, CPoint{15, 15}, CPoint{30, 30}, CPoint{35, 3}})
        EXPECT_EQ(img.pixelColor(p.x, p.y) == QColor(Qt::blue), both.PtInRegion(p))
            << p.x << "," << p.y;
}

TEST_F(Drawing, WindowAndViewportExtentsScale) {
    QImage img(100, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        CImageDC dc(&img);
        dc.SetWindowExt(10, 10);
        dc.SetViewportExt(40, 40);  // four device pixels a logical one
        // The origin shifts logical 0 to (0 + 1) * 4 = 4 and logical 5 to 24. The filled square
        // therefore covers pixels 4 to 23, which the four samples below check on both sides of its
        // edges.
        dc.SetWindowOrg(-1, -1);
        dc.FillSolidRect({0, 0, 5, 5}, RGB(0, 128, 0));
        CPalette pal;
        pal.CreatePalette({RGB(0, 0, 0), RGB(255, 255, 255)});
        EXPECT_EQ(dc.SelectPalette(&pal, false), nullptr);
        EXPECT_EQ(dc.RealizePalette(), 2u);
        // Selecting returns the palette that was in use before. Taking pal out here also matters
        // because it was declared after the context and is destroyed first.
        EXPECT_EQ(dc.SelectPalette(nullptr, false), &pal);
    }
    EXPECT_EQ(img.pixelColor(3, 3), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(4, 4), QColor(0, 128, 0));
    EXPECT_EQ(img.pixelColor(23, 23), QColor(0, 128, 0));
    EXPECT_EQ(img.pixelColor(24, 24), QColor(Qt::white));
}

// The bounding box of the pixels that are not white.
QRect ink(const QImage& img) {
    // A default QRect is null, and uniting it with a pixel gives just that pixel. A blank image
    // therefore returns a null box, which the callers test for.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) != QColor(Qt::white))
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(Drawing, TextAlignmentAndBackgroundMode) {
    QImage img(200, 60, QImage::Format_RGB32);
    struct Case {
        UINT format;
        bool left, centre, right;
    };
    for (const Case c : {Case{DT_LEFT | DT_SINGLELINE | DT_VCENTER, true, false, false},
                         Case{DT_CENTER | DT_SINGLELINE | DT_VCENTER, false, true, false},
                         Case{DT_RIGHT | DT_SINGLELINE | DT_VCENTER, false, false, true}}) {
        img.fill(Qt::white);
        {
            CImageDC dc(&img);
            dc.SetBkMode(TRANSPARENT);
            CRect r(0, 0, 200, 60);
            dc.DrawText("Page", &r, c.format);
        }
        const QRect box = ink(img);
        ASSERT_FALSE(box.isNull()) << c.format;
        // The limits leave room for differing fonts: within 20 pixels of a side, or a centre
        // within 10 of the middle at 100.
        EXPECT_EQ(box.left() < 20, c.left) << c.format;
        EXPECT_EQ(std::abs(box.center().x() - 100) < 10, c.centre) << c.format;
        EXPECT_EQ(box.right() > 180, c.right) << c.format;
        EXPECT_LT(std::abs(box.center().y() - 30), 8) << c.format;
    }
    img.fill(Qt::white);
    {
        CImageDC dc(&img);
        CRect measured(0, 0, 200, 60);
        // DT_CALCRECT shrinks the rectangle to the text and returns the text's height.
        EXPECT_GT(dc.DrawText("Page", &measured, DT_CALCRECT | DT_SINGLELINE), 0);
        EXPECT_TRUE(ink(img).isNull());  // measuring draws nothing
        EXPECT_LT(measured.Width(), 200);
        dc.SetBkMode(OPAQUE);
        dc.SetBkColor(RGB(255, 255, 0));
        dc.TextOut(10, 10, "Page");
    }
    EXPECT_EQ(img.pixelColor(11, 11), QColor(255, 255, 0));  // the opaque background
}

TEST_F(Drawing, ClipboardCarriesDibPngAndText) {
    const QImage img = picture();
    const auto dib = pelx::afx::ImageToDib(img);
    ASSERT_GE(dib.size(), 40u);
    EXPECT_EQ(dib[0], 40);  // the info header, no file header
    // QImage's comparison fails on differing formats, so the decoded image is converted back
    // first.
    EXPECT_EQ(pelx::afx::DibToImage(dib.data(), dib.size()).convertToFormat(QImage::Format_RGB32),
              img);
    // Twenty bytes cannot hold the 40-byte header, so the result must be a null image.
    EXPECT_TRUE(pelx::afx::DibToImage(dib.data(), 20).isNull());
    std::vector<unsigned char> lying = dib;
    lying[0] = 0xFF;  // a header size beyond the data
    EXPECT_TRUE(pelx::afx::DibToImage(lying.data(), lying.size()).isNull());

    ASSERT_TRUE(pelx::afx::SetClipboardImage(img));
    EXPECT_EQ(pelx::afx::GetClipboardImage().convertToFormat(QImage::Format_RGB32), img);
    // Setting text replaces the clipboard's whole content, so the image set above is no longer
    // offered.
    pelx::afx::SetClipboardText("Sketch");
    EXPECT_EQ(pelx::afx::GetClipboardText(), "Sketch");
    EXPECT_FALSE(pelx::afx::IsClipboardImageAvailable());
}

}  // namespace
}  // namespace afxtest
