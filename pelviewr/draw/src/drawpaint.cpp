/*
 * Fills and frames rectangles through the QPainter behind a device context. PaintRect puts the
 * corners in order, limits them, fills the part inside the frame and then lays the frame as strips
 * along the edges; without a painter or an area it does nothing. IsTwoColourTarget lets a caller
 * choose another fill for one-bit pages.
 */
#include "drawpaint.h"

#include <QPainter>
#include <algorithm>

#include "pelvwr/draw/geometry.h"
#include "pelvwr/draw/pagedc.h"
#include "pelx/afx/dc.h"

namespace pelvwr::draw {

namespace {
QColor qcolour(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
}  // namespace

void PaintRect(CDC* dc, const CRect& rc, const RectPaint& how) {
    QPainter* p = dc ? dc->GetPainter() : nullptr;
    if (!p)
        return;
    // No device is larger than 2^30 pixels; keeping to that keeps Qt's
    // int rectangle arithmetic from overflowing.
    constexpr int kFar = 1 << 30;
    CRect r = Normalized(rc);
    r = {std::clamp(r.left, -kFar, kFar), std::clamp(r.top, -kFar, kFar),
         std::clamp(r.right, -kFar, kFar), std::clamp(r.bottom, -kFar, kFar)};
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    p->save();
    p->setCompositionMode(how.mask ? QPainter::RasterOp_SourceAndDestination
                                   : QPainter::CompositionMode_SourceOver);
    const QRect box(r.left, r.top, w, h);
    const int pw = how.pen ? std::max(1, how.penWidth) : 0;
    if (how.fill) {
        // The fill stops where the frame starts, since under the AND mode overlapping them would
        // mix the two colours. An 80 by 60 box with a pen of 2 leaves 76 by 56.
        const QRect inner = box.adjusted(pw, pw, -pw, -pw);
        if (inner.isValid())
            p->fillRect(inner, qcolour(how.fillColour));
    }
    if (pw) {
        const QColor c = qcolour(how.penColour);
        // A pen wider than the box is cut to it, so the strips stay inside.
        const int tw = std::min(pw, w), th = std::min(pw, h);
        p->fillRect(QRect(box.left(), box.top(), w, th), c);
        if (h > th)
            p->fillRect(QRect(box.left(), box.top() + h - th, w, th), c);
        const int midTop = box.top() + th, midH = h - 2 * th;
        if (midH > 0) {
            p->fillRect(QRect(box.left(), midTop, tw, midH), c);
            if (w > tw)
                p->fillRect(QRect(box.left() + w - tw, midTop, tw, midH), c);
        }
    }
    p->restore();
}

bool IsTwoColourTarget(const CDC* dc) {
    const auto* page = dynamic_cast<const CPageDC*>(dc);
    return page && page->BitsPerPixel() == 1;
}

}  // namespace pelvwr::draw
