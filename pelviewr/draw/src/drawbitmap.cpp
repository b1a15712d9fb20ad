/*
 * Draws a picture object and loads its file. LoadPicture fills two forms of the picture:
 * m_picture, which is burned into pages and saved, and m_dib, which is drawn on screen. Draw picks
 * between them by burnIn and paints the background, the picture and the frame in that order, so
 * that the frame stays visible.
 */
#include "pelvwr/draw/drawbitmap.h"

#include "drawpaint.h"
#include "pelvwr/draw/drawhost.h"
#include "pelvwr/draw/geometry.h"
#include "pelx/afx/dc.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/paint.h"

using namespace pelvwr::draw;
namespace img = pelx::imaging;

const CDrawClass CDrawBitmap::classCDraw{"CDrawBitmap", &CDrawRect::classCDraw};

constexpr int kPictureErrorContext = 504400;

CDrawBitmap::CDrawBitmap(const CRect& position) : CDrawRect(position) {
    m_nShape = SHAPE_RECTANGLE;
    m_logbrush.colour = 0xFFFFFF;
    m_borderKind = 1;
}

void CDrawBitmap::Draw(CDC* dc, IDrawView*, bool burnIn) {
    if (!dc)
        return;
    CRect r = Normalized(m_position);
    QImage temp;
    const QImage* bitmap = &m_dib;
    if (burnIn) {
        // ScaleToImage multiplies by m_drawScale, so this must first match the zoom of the
        // position. At scale 2 an edge at 100 lands at 200 on the page.
        if (m_drawScale != m_posScale)
            m_drawScale = m_posScale;
        ScaleToImage(r);
        temp = img::toQImage(m_picture);
        if (temp.isNull())
            temp = m_dib;  // a floating picture has only its device bitmap
        bitmap = &temp;
    }
    RectPaint fill;
    fill.fill = true;  // filled whether the brush is on or not
    fill.fillColour = m_logbrush.colour;
    PaintRect(dc, r, fill);
    if (r.top != r.bottom && !bitmap->isNull())
        dc->DrawImage(r, *bitmap);
    if (m_borderKind != 0) {
        RectPaint frame;
        frame.pen = true;
        frame.penWidth = m_logpen.width.x;
        frame.penColour = m_logpen.colour;
        PaintRect(dc, r, frame);
    }
}

int CDrawBitmap::LoadPicture() {
    IDrawView* view = m_pDocument ? m_pDocument->FirstView() : nullptr;
    // Each BeginOperation is matched by the EndOperation at the end, which also passes on the
    // result; an early return in between would break the pair.
    if (view)
        view->BeginOperation();
    img::LoadOptions options;
    options.defaultXResolution = options.defaultYResolution = 200;
    m_picture = {};
    int rc = img::loadFile(m_path, m_picture, options);
    if (rc == img::kSuccess) {
        // Without a document the picture is compared with itself and counts as the same depth.
        const int pageBpp = m_pDocument ? m_pDocument->PageBitsPerPixel() : m_picture.bitsPerPixel;
        // Taken before the conversion below, so it tells about the depth of the file, which
        // ObjectsToRecords later asks for.
        m_bSameDepth = m_picture.bitsPerPixel == pageBpp;
        if ((m_picture.bitsPerPixel <= 8 || !m_bSameDepth) && view)
            rc = view->ConvertToPageFormat(m_picture);
        if (rc == img::kSuccess)
            m_dib = img::toQImage(m_picture);
    } else {
        m_picture = {};
    }
    if (rc != img::kSuccess)
        m_dib = QImage();
    if (view)
        view->EndOperation(rc, kPictureErrorContext);
    return rc;
}

void CDrawBitmap::ApplyProperties(const std::string& path, int borderKind) {
    // The file is read again only when the path changes; a new border alone costs no load.
    if (path != m_path) {
        m_path = path;
        LoadPicture();
    }
    SetBorderKind(borderKind);
    Invalidate();
}

bool CDrawBitmap::MergeFloatingPicture(IDrawView* view) {
    return IsFloating() && view && view->MergeFloatingPicture(this, Normalized(m_position));
}
