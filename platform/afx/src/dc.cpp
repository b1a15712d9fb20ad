/*
 * Carries GDI-style drawing calls over to a QPainter. Pen, brush, colours, raster mode and current
 * position are kept as fields and turned into Qt state just before something is painted, while
 * fonts, clipping and the coordinate mapping go to the painter at once. Without a painter the
 * selections are still remembered, but nothing is drawn. A raster operation is set for one shape
 * and then put back to SourceOver, which plain fills and text rely on. CImageDC brings its own
 * painter for a QImage, and CClientDC points that at a view's overlay and asks for a repaint when
 * it ends.
 */
#include "pelx/afx/dc.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QRegion>
#include <QTransform>
#include <cstdlib>

#include "pelx/afx/view.h"

namespace {
// A COLORREF keeps red in its lowest byte, so 0x000000FF comes out as pure red. The result is
// fully opaque.
QColor qcolour(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
}  // namespace

// The painter is borrowed. Its state is saved here and restored in the destructor, so fonts, clips
// and transforms set through this object do not leak back to the painter's owner.
CDC::CDC(QPainter* painter, Kind kind) : painter_(painter), kind_(kind) {
    if (painter_) {
        painter_->save();
        painter_->setRenderHint(QPainter::Antialiasing, false);
        painter_->setRenderHint(QPainter::TextAntialiasing, true);
    }
}

// The owner may already have ended the painter, and restore() is only valid on an active one.
CDC::~CDC() {
    if (painter_ && painter_->isActive())
        painter_->restore();
}

QPen CDC::qpen() const {
    if (pen_.style == PS_NULL)
        return Qt::NoPen;
    QPen p(qcolour(pen_.colour));
    p.setWidth(pen_.width);
    // A cosmetic pen ignores the transform, so widths 0 and 1 stay one device pixel wide under any
    // mapping. Wider pens scale with it.
    p.setCosmetic(pen_.width <= 1);
    p.setStyle(pen_.style == PS_DASH      ? Qt::DashLine
               : pen_.style == PS_DOT     ? Qt::DotLine
               : pen_.style == PS_DASHDOT ? Qt::DashDotLine
                                          : Qt::SolidLine);
    p.setJoinStyle(Qt::MiterJoin);
    p.setCapStyle(Qt::FlatCap);
    return p;
}

QBrush CDC::qbrush() const {
    return brush_.null ? QBrush(Qt::NoBrush) : QBrush(qcolour(brush_.colour));
}

CPen CDC::SelectObject(const CPen& pen) {
    return std::exchange(pen_, pen);
}
CBrush CDC::SelectObject(const CBrush& brush) {
    return std::exchange(brush_, brush);
}
// An empty face or a zero height keeps what the painter's font already has. The sign of the height
// is dropped, so -13 and 13 both give 13 pixels. Weights from 600 up become bold and the rest
// normal, so 700 is bold and 500 is not.
CFont CDC::SelectObject(const CFont& font) {
    CFont old = std::exchange(font_, font);
    if (painter_) {
        QFont f = painter_->font();
        if (!font.face.empty())
            f.setFamily(QString::fromStdString(font.face));
        if (font.height)
            f.setPixelSize(std::abs(font.height));
        f.setWeight(font.weight >= 600 ? QFont::Bold : QFont::Normal);
        f.setItalic(font.italic);
        f.setUnderline(font.underline);
        painter_->setFont(f);
    }
    return old;
}
// Only the pointer is kept, so the palette must live for as long as it is selected. The flag is
// ignored.
CPalette* CDC::SelectPalette(CPalette* palette, bool) {
    return std::exchange(palette_, palette);
}
UINT CDC::RealizePalette() {
    return palette_ ? static_cast<UINT>(palette_->entries.size()) : 0;
}

COLORREF CDC::SetTextColor(COLORREF c) {
    return std::exchange(text_, c);
}
COLORREF CDC::SetBkColor(COLORREF c) {
    return std::exchange(bk_, c);
}
int CDC::SetBkMode(int mode) {
    return std::exchange(bkMode_, mode);
}
// Only stored here. It reaches the painter through applyRop() when the next line or shape is
// drawn.
int CDC::SetROP2(int rop) {
    return std::exchange(rop2_, rop);
}

// Callers check painter_ first and set SourceOver again when they are done. R2_BLACK and R2_WHITE
// fall to the default, because LineTo() handles them by changing the pen colour instead.
void CDC::applyRop() {
    switch (rop2_) {
        case R2_XORPEN:
            painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            break;
        case R2_NOT:
            painter_->setCompositionMode(QPainter::RasterOp_NotDestination);
            break;
        case R2_NOTXORPEN:
            painter_->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
            break;
        default:
            painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
            break;
    }
}

CPoint CDC::MoveTo(int x, int y) {
    return std::exchange(pos_, CPoint(x, y));
}

bool CDC::LineTo(int x, int y) {
    if (!painter_)
        return false;
    applyRop();
    QPen pen = qpen();
    if (rop2_ == R2_BLACK || rop2_ == R2_WHITE)
        pen.setColor(rop2_ == R2_BLACK ? Qt::black : Qt::white);
    painter_->setPen(pen);
    // Wide, dashed and null pens go to Qt. A null pen paints nothing there, but the current
    // position still moves at the end.
    if (pen_.width > 1 || pen_.style != PS_SOLID) {
        painter_->drawLine(pos_.x, pos_.y, x, y);
    } else {
        // One-pixel lines leave out their end point, so that joined lines
        // and exclusive-or outlines meet without a doubled pixel.
        std::vector<QPoint> pts;
        int x0 = pos_.x, y0 = pos_.y;
        const int dx = std::abs(x - x0), dy = -std::abs(y - y0);
        const int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
        // Bresenham's method for all directions: err holds the combined error, with dy kept
        // negative. From (0,0) to (3,1) it starts at 2 and collects (0,0), (1,0) and (2,1), and
        // the loop stops on reaching (3,1) without adding it. A line of zero length collects
        // nothing.
        int err = dx + dy;
        while (x0 != x || y0 != y) {
            pts.emplace_back(x0, y0);
            const int e2 = 2 * err;
            if (e2 >= dy)
                err += dy, x0 += sx;
            if (e2 <= dx)
                err += dx, y0 += sy;
        }
        // One logical pixel each, so that a scaled screen shows a solid line.
        const QColor c = pen.color();
        for (const QPoint& p : pts)
            painter_->fillRect(QRect(p, QSize(1, 1)), c);
    }
    // Fills and text set no mode of their own, so a raster operation left on here would spoil the
    // next of them.
    painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
    pos_ = {x, y};
    return true;
}

// The right and bottom edges are exclusive, and swapped corners are put in order first. An empty
// rectangle counts as success.
bool CDC::Rectangle(int l, int t, int r, int b) {
    if (!painter_)
        return false;
    CRect rc(l, t, r, b);
    rc.NormalizeRect();
    if (rc.Width() < 1 || rc.Height() < 1)
        return true;
    applyRop();
    const bool outline = pen_.style != PS_NULL;
    if (!brush_.null) {
        QRect inner(rc.left, rc.top, rc.Width(), rc.Height());
        // The outline takes the outer ring, so the fill moves in by one pixel and does not paint
        // under it. That matters for exclusive-or modes, where a second pass would undo the first.
        // At a width or height of 2 nothing is left inside and isValid() is false.
        if (outline)
            inner.adjust(1, 1, -1, -1);
        if (inner.isValid())
            painter_->fillRect(inner, qbrush());
    }
    if (outline && rc.Width() >= 1) {
        const CPoint save = pos_;
        // Since each one-pixel line leaves out its end, the four sides meet without sharing a
        // corner. For (0,0,4,3) they paint 3 + 2 + 3 + 2 = 10 pixels, the whole ring once. The
        // position is put back afterwards because MoveTo() and LineTo() change it.
        MoveTo(rc.left, rc.top);
        LineTo(rc.right - 1, rc.top);
        LineTo(rc.right - 1, rc.bottom - 1);
        LineTo(rc.left, rc.bottom - 1);
        LineTo(rc.left, rc.top);
        pos_ = save;
    }
    painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return true;
}

bool CDC::Ellipse(int l, int t, int r, int b) {
    if (!painter_)
        return false;
    applyRop();
    painter_->setPen(qpen());
    painter_->setBrush(qbrush());
    // Without antialiasing, Qt's one-pixel outline reaches one pixel past the given width and
    // height. Passing 9 by 9 for (0,0,10,10) therefore covers pixels 0 to 9 and keeps r and b
    // exclusive.
    painter_->drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
    painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return true;
}

// drawPolygon() joins the last point to the first, so callers need not repeat it.
bool CDC::Polygon(const CPoint* pts, int count) {
    if (!painter_ || !pts || count < 2)
        return false;
    QPolygon poly;
    for (int i = 0; i < count; ++i)
        poly << QPoint(pts[i].x, pts[i].y);
    applyRop();
    painter_->setPen(qpen());
    painter_->setBrush(qbrush());
    painter_->drawPolygon(poly);
    painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return true;
}

// The raster mode set with SetROP2() plays no part here. The colour replaces what is there.
void CDC::FillSolidRect(const CRect& r, COLORREF c) {
    if (painter_)
        painter_->fillRect(QRect(r.left, r.top, r.Width(), r.Height()), qcolour(c));
}

void CDC::FillRect(const CRect& r, const CBrush& b) {
    if (painter_ && !b.null)
        FillSolidRect(r, b.colour);
}

// Borrows Rectangle() with a one-pixel pen in the brush's colour and a null brush, so the inside
// stays untouched. The caller's pen and brush are selected again afterwards.
void CDC::FrameRect(const CRect& r, const CBrush& b) {
    const CPen old = SelectObject(CPen(PS_SOLID, 1, b.colour));
    const CBrush oldBrush = SelectObject(CBrush::Null());
    Rectangle(r);
    SelectObject(old);
    SelectObject(oldBrush);
}

// Inverts every second pixel of the border, so drawing the same rectangle again removes it. A
// pixel belongs to the pattern when x + y is even, which ties the dots to the coordinates and not
// to the rectangle's corner.
void CDC::DrawFocusRect(const CRect& r) {
    if (!painter_ || r.IsRectEmpty())
        return;
    painter_->save();
    painter_->setCompositionMode(QPainter::RasterOp_NotDestination);
    std::vector<QPoint> pts;
    auto dot = [&](int x, int y) {
        if (((x + y) & 1) == 0)
            pts.emplace_back(x, y);
    };
    for (int x = r.left; x < r.right; ++x)
        dot(x, r.top), dot(x, r.bottom - 1);
    // The top and bottom rows already hold the corners. Starting one row in and stopping one short
    // keeps a corner from being inverted twice, which would cancel it.
    for (int y = r.top + 1; y < r.bottom - 1; ++y)
        dot(r.left, y), dot(r.right - 1, y);
    for (const QPoint& p : pts)
        painter_->fillRect(QRect(p, QSize(1, 1)), Qt::black);
    painter_->restore();
}

void CDC::InvertRect(const CRect& r) {
    if (!painter_)
        return;
    painter_->save();
    painter_->setCompositionMode(QPainter::RasterOp_NotDestination);
    // The colour has no effect, as this mode looks only at the destination pixels.
    painter_->fillRect(QRect(r.left, r.top, r.Width(), r.Height()), Qt::black);
    painter_->restore();
}

// The point (x, y) is the top left of the text cell, not its baseline. The current position is
// neither used nor moved.
bool CDC::TextOut(int x, int y, const std::string& text) {
    if (!painter_)
        return false;
    const QString t = QString::fromStdString(text);
    const QFontMetrics fm(painter_->font());
    const QRect box(x, y, fm.horizontalAdvance(t), fm.height());
    if (bkMode_ == OPAQUE)
        painter_->fillRect(box, qcolour(bk_));
    painter_->setPen(qcolour(text_));
    painter_->drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, t);
    return true;
}

// Returns the height of the laid-out text, or 0 without a painter or rectangle. Vertical centring
// and bottom alignment count only together with DT_SINGLELINE; other text starts at the top.
int CDC::DrawText(const std::string& text, CRect* r, UINT format) {
    if (!painter_ || !r)
        return 0;
    int flags = (format & DT_CENTER)  ? Qt::AlignHCenter
                : (format & DT_RIGHT) ? Qt::AlignRight
                                      : Qt::AlignLeft;
    if (format & DT_SINGLELINE)
        flags |= Qt::TextSingleLine | ((format & DT_VCENTER)  ? Qt::AlignVCenter
                                       : (format & DT_BOTTOM) ? Qt::AlignBottom
                                                              : Qt::AlignTop);
    else
        flags |= Qt::AlignTop;
    if (format & DT_WORDBREAK)
        flags |= Qt::TextWordWrap;
    const QString t = QString::fromStdString(text);
    const QRect box(r->left, r->top, r->Width(), r->Height());
    QRect used = painter_->boundingRect(box, flags, t);
    // Measuring only: the rectangle's right and bottom shrink or grow to fit the text, its left
    // and top stay, and nothing is painted.
    if (format & DT_CALCRECT) {
        r->right = r->left + used.width();
        r->bottom = r->top + used.height();
        return used.height();
    }
    if (bkMode_ == OPAQUE)
        painter_->fillRect(used, qcolour(bk_));
    painter_->setPen(qcolour(text_));
    if (!(format & DT_NOCLIP)) {
        painter_->save();
        // Intersecting keeps a clip that is already set. The save() above and the restore() below
        // hang on the same flag and must stay paired.
        painter_->setClipRect(box, Qt::IntersectClip);
    }
    painter_->drawText(box, flags, t);
    if (!(format & DT_NOCLIP))
        painter_->restore();
    return used.height();
}

CSize CDC::GetTextExtent(const std::string& text) const {
    const QFontMetrics fm(painter_ ? painter_->font() : QFont());
    return {fm.horizontalAdvance(QString::fromStdString(text)), fm.height()};
}

// The device type is checked before the cast, so a painter on a widget or printer gives null.
// StretchBlt() can therefore copy only from a context that draws on an image.
QImage* CDC::targetImage() const {
    if (!painter_ || !painter_->device() || painter_->device()->devType() != QInternal::Image)
        return nullptr;
    return static_cast<QImage*>(painter_->device());
}

bool CDC::BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
    return StretchBlt(x, y, w, h, src, sx, sy, w, h, rop);
}

bool CDC::StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh,
                     DWORD rop) {
    if (!painter_)
        return false;
    const QRect dest(x, y, w, h);
    // Inverting needs no source, so it comes before the source check and works with a null src.
    if (rop == DSTINVERT) {
        InvertRect({x, y, x + w, y + h});
        return true;
    }
    QImage* from = src ? src->targetImage() : nullptr;
    if (!from)
        return false;
    painter_->save();
    switch (rop) {
        case SRCINVERT:
            painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            break;
        case SRCAND:
            painter_->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            break;
        case SRCPAINT:
            painter_->setCompositionMode(QPainter::RasterOp_SourceOrDestination);
            break;
        default:
            // SRCCOPY and any operation not listed above end up as a plain copy.
            painter_->setCompositionMode(QPainter::CompositionMode_Source);
            break;
    }
    // Smoothing is on only when the sizes differ, so a BitBlt() keeps its pixels exact. The source
    // rectangle is in image pixels and does not pass through the mapping of src.
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, sw != w || sh != h);
    painter_->drawImage(dest, *from, QRect(sx, sy, sw, sh));
    painter_->restore();
    return true;
}

bool CDC::DrawImage(const CRect& dest, const QImage& image) {
    if (!painter_ || image.isNull())
        return false;
    painter_->save();
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter_->drawImage(QRect(dest.left, dest.top, dest.Width(), dest.Height()), image);
    painter_->restore();
    return true;
}

namespace {
// Each row y holds spans from first up to but not including second, so a span (2, 5) becomes a
// strip 3 wide and 1 high.
QRegion qregion(const CRgn& rgn) {
    QRegion out;
    for (const auto& [y, spans] : rgn.Rows())
        for (const auto& s : spans)
            out += QRect(s.first, y, s.second - s.first, 1);
    return out;
}
}  // namespace

bool CDC::FillRgn(const CRgn& rgn, const CBrush& brush) {
    if (!painter_ || brush.null)
        return false;
    for (const auto& [y, spans] : rgn.Rows())
        for (const auto& s : spans)
            painter_->fillRect(QRect(s.first, y, s.second - s.first, 1), qcolour(brush.colour));
    return true;
}

bool CDC::PaintRgn(const CRgn& rgn) {
    return FillRgn(rgn, brush_);
}

int CDC::SelectClipRgn(const CRgn* rgn) {
    if (!painter_)
        return ERROR_REGION;
    // A null region takes the clip away, while an empty one would clip everything.
    if (!rgn) {
        painter_->setClipping(false);
        return SIMPLEREGION;
    }
    painter_->setClipRegion(qregion(*rgn));
    return rgn->GetRgnBox(nullptr);
}

// Maps x to (x - winOrg) * scale + vpOrg, with scale = viewport extent / window extent. With
// extents 200 and 100, winOrg 10 and vpOrg 5, the scale is 2 and the offset -15, so x = 10 lands
// on 5. A zero window extent gives scale 1 and so avoids a division by zero. The result replaces
// the painter's world transform and is not combined with it.
void CDC::applyTransform() {
    if (!painter_)
        return;
    const double sx = winExt_.cx ? double(vpExt_.cx) / winExt_.cx : 1.0;
    const double sy = winExt_.cy ? double(vpExt_.cy) / winExt_.cy : 1.0;
    painter_->setWorldTransform(
        QTransform(sx, 0, 0, sy, vpOrg_.x - winOrg_.x * sx, vpOrg_.y - winOrg_.y * sy));
}

CPoint CDC::SetViewportOrg(int x, int y) {
    const CPoint old = std::exchange(vpOrg_, CPoint(x, y));
    applyTransform();
    return old;
}
CPoint CDC::SetWindowOrg(int x, int y) {
    const CPoint old = std::exchange(winOrg_, CPoint(x, y));
    applyTransform();
    return old;
}
CSize CDC::SetWindowExt(int cx, int cy) {
    const CSize old = std::exchange(winExt_, CSize(cx, cy));
    applyTransform();
    return old;
}
CSize CDC::SetViewportExt(int cx, int cy) {
    const CSize old = std::exchange(vpExt_, CSize(cx, cy));
    applyTransform();
    return old;
}

int CDC::GetDeviceCaps(int index) const {
    const QPaintDevice* d = painter_ ? painter_->device() : nullptr;
    if (!d)
        return 0;
    switch (index) {
        case LOGPIXELSX:
            return d->logicalDpiX();
        case LOGPIXELSY:
            return d->logicalDpiY();
        case HORZRES:
            return d->width();
        case VERTRES:
            return d->height();
        case PHYSICALWIDTH:
            return d->width();
        case PHYSICALHEIGHT:
            return d->height();
        case BITSPIXEL:
            return d->depth();
        case RASTERCAPS:
            return 0;  // true colour: no palette device
        default:
            return 0;
    }
}

// Uses the same painter stack as the constructor. Each call needs its RestoreDC() before the
// object ends, or the destructor restores the wrong level.
void CDC::SaveDC() {
    if (painter_)
        painter_->save();
}
void CDC::RestoreDC() {
    if (painter_)
        painter_->restore();
}

// The base class is built before own_ exists, so it gets null and skips its save; painter_ is
// filled in afterwards. A null image leaves a context that draws nothing.
CImageDC::CImageDC(QImage* image)
    : CDC(nullptr, Image),
      image_(image),
      own_(image ? std::make_unique<QPainter>(image) : nullptr) {
    painter_ = own_.get();
    if (painter_)
        painter_->setRenderHint(QPainter::Antialiasing, false);
}

CImageDC::~CImageDC() {
    if (own_)
        own_->end();
    painter_ = nullptr;  // the base must not touch the painter that goes with this
}

CClientDC::CClientDC(CView* view) : CImageDC(&view->Overlay()), view_(view) {}

// This body runs before the base class ends the painter. That works because update() only queues
// the repaint, which comes after the overlay has been finished.
CClientDC::~CClientDC() {
    if (QWidget* w = view_->GetPaintWidget())
        w->update();
}
