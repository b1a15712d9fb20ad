#include "drawpaint.h"

#include <QPainter>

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
    const CRect r = Normalized(rc);
    const int64_t w64 = int64_t(r.right) - r.left, h64 = int64_t(r.bottom) - r.top;
    if (w64 <= 0 || h64 <= 0)
        return;
    // Qt's rectangles hold int width and height: keep to what fits.
    const int w = int(std::min<int64_t>(w64, 1 << 30)), h = int(std::min<int64_t>(h64, 1 << 30));
    p->save();
    p->setCompositionMode(how.mask ? QPainter::RasterOp_SourceAndDestination
                                   : QPainter::CompositionMode_SourceOver);
    const QRect box(r.left, r.top, w, h);
    const int pw = how.pen ? std::max(1, how.penWidth) : 0;
    if (how.fill) {
        const QRect inner = box.adjusted(pw, pw, -pw, -pw);
        if (inner.isValid())
            p->fillRect(inner, qcolour(how.fillColour));
    }
    if (pw) {
        const QColor c = qcolour(how.penColour);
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
