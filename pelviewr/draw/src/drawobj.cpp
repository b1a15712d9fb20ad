/*
 * Holds the behaviour the drawing objects share: class tests, repaint requests, handles, dragging,
 * zoom changes and hit tests, and the painting of lines, rectangles and highlights. A position is
 * expressed in the zoom given by m_posScale; Rescale converts it to another zoom, and burning in
 * multiplies it back to page size. Dragging and dialog edits end in Invalidate, which requests the
 * repaint and marks the document modified. A line uses left/top as its start and right/bottom as
 * its end, so its position must not be normalised, or its direction is lost.
 */
#include "pelvwr/draw/drawobj.h"

#include <algorithm>

#include "drawpaint.h"
#include "pelvwr/draw/drawhost.h"
#include "pelvwr/draw/geometry.h"
#include "pelvwr/draw/pagedc.h"
#include "pelx/afx/dc.h"

using namespace pelvwr::draw;

const CDrawClass CDrawObj::classCDraw{"CDrawObj", nullptr};
const CDrawClass CDrawRect::classCDraw{"CDrawRect", &CDrawObj::classCDraw};

namespace {
DrawPropertyEditor g_editor = nullptr;

struct Vec {
    double x, y;
};

// Whether a rectangle and the band around a line (a parallelogram) share
// any area: separated along some edge normal or axis, or not. Computed, not
// rasterised, so a line at any zoom costs the same.
bool BandTouchesRect(const Vec (&band)[4], const CRect& r) {
    const Vec box[4] = {{double(r.left), double(r.top)},
                        {double(r.right), double(r.top)},
                        {double(r.right), double(r.bottom)},
                        {double(r.left), double(r.bottom)}};
    // The cross product of two neighbouring sides. IntersectsRect builds its band so that this is
    // 0 only when both ends of the line coincide.
    const double area = (band[1].x - band[0].x) * (band[3].y - band[0].y) -
                        (band[1].y - band[0].y) * (band[3].x - band[0].x);
    if (area == 0)
        return false;  // a line of no length covers nothing
    // Projects both shapes on the axis and compares the two spans. Touching ends count as
    // separated: spans 0 to 10 and 10 to 20 share no area.
    auto separated = [&](Vec axis) {
        double lo1 = 1e300, hi1 = -1e300, lo2 = 1e300, hi2 = -1e300;
        for (const Vec& p : band) {
            const double d = p.x * axis.x + p.y * axis.y;
            lo1 = std::min(lo1, d), hi1 = std::max(hi1, d);
        }
        for (const Vec& p : box) {
            const double d = p.x * axis.x + p.y * axis.y;
            lo2 = std::min(lo2, d), hi2 = std::max(hi2, d);
        }
        return hi1 <= lo2 || hi2 <= lo1;
    };
    // The rectangle's own two directions come first, as they are the cheapest way to a no.
    if (separated({1, 0}) || separated({0, 1}))
        return false;
    for (int i = 0; i < 4; ++i) {
        const Vec& p = band[i];
        const Vec& q = band[(i + 1) % 4];
        // The axis is the edge turned by a right angle. An edge without length would give the axis
        // 0,0, on which all points fall together and look separated, so it is skipped.
        if ((q.x != p.x || q.y != p.y) && separated({p.y - q.y, q.x - p.x}))
            return false;
    }
    return true;
}
}  // namespace

void SetDrawPropertyEditor(DrawPropertyEditor editor) {
    g_editor = editor;
}
DrawPropertyEditor GetDrawPropertyEditor() {
    return g_editor;
}

CDrawObj::CDrawObj(const CRect& position) : m_position(position) {}

// Follows the base links from the object's own class and compares addresses, so a CDrawBitmap is
// also a CDrawRect and a CDrawObj.
bool CDrawObj::IsKindOf(const CDrawClass* cls) const {
    for (const CDrawClass* c = GetRuntimeClass(); c; c = c->base)
        if (c == cls)
            return true;
    return false;
}

CPoint CDrawObj::HandlePoint(int n) const {
    return RectHandlePoint(m_position, n);
}

Qt::CursorShape CDrawObj::HandleCursor(int n) const {
    switch (n) {
        case 1:
        case 5:
            return Qt::SizeFDiagCursor;
        case 2:
        case 6:
            return Qt::SizeVerCursor;
        case 3:
        case 7:
            return Qt::SizeBDiagCursor;
        case 4:
        case 8:
            return Qt::SizeHorCursor;
        default:
            return Qt::ArrowCursor;
    }
}

// A given view gets the repaint request itself; without one the document is asked. The document is
// marked modified in both cases.
void CDrawObj::Invalidate(IDrawView* view) {
    if (view)
        view->InvalObj(this);
    else if (m_pDocument)
        m_pDocument->UpdateObject(this);
    if (m_pDocument)
        m_pDocument->SetModifiedFlag();
}

void CDrawObj::SetPenColor(COLORREF colour, bool repaint) {
    m_logpen.colour = colour;
    if (repaint)
        Invalidate();
}

void CDrawObj::SetFillColor(COLORREF colour, bool repaint) {
    m_logbrush.colour = colour;
    if (repaint)
        Invalidate();
}

// Kind 0 switches the pen off and keeps its width, kind 1 makes it 2 wide and any other kind 4.
// Nothing is repainted here; callers do that.
void CDrawObj::SetBorderKind(int kind) {
    m_bPen = kind != 0;
    if (kind == 1)
        m_logpen.width = {2, 2};
    else if (kind != 0)
        m_logpen.width = {4, 4};
    m_borderKind = kind;
}

void CDrawObj::Draw(CDC*, IDrawView*, bool) {}

void CDrawObj::DrawHandles(CDC* dc, int state) const {
    if (!dc || (state != DRAW_SELECTED && state != DRAW_ACTIVE))
        return;
    if (dynamic_cast<const CPageDC*>(dc))
        return;  // handles belong to the screen, never to the page
    for (int n = 1; n <= HandleCount(); ++n) {
        const CPoint p = HandlePoint(n);
        // The square runs from 3 before the point to 4 after it, 7 pixels with the point in the
        // middle. Inverting the same square a second time takes the handle off again.
        dc->InvertRect(CRect(ClampToInt(int64_t(p.x) - 3), ClampToInt(int64_t(p.y) - 3),
                             ClampToInt(int64_t(p.x) + 4), ClampToInt(int64_t(p.y) + 4)));
    }
}

// The old place has to be invalidated before the position changes and the new one after it, or the
// old image would stay on screen. An unchanged rectangle returns early and leaves the document
// unmodified.
void CDrawObj::MoveToRect(const CRect& r, IDrawView* view) {
    if (r == m_position)
        return;
    if (view)
        view->InvalObj(this);
    else if (m_pDocument)
        m_pDocument->UpdateObject(this);
    m_position = r;
    Invalidate(view);
}

CRect CDrawObj::HandleHitRect(int n, IDrawView* view) const {
    CPoint p = HandlePoint(n);
    if (view)
        p = view->DocToClient(p);
    // The square is built in client coordinates and then taken back to the document, so a handle
    // is equally easy to hit at any zoom.
    const CRect client(ClampToInt(int64_t(p.x) - 3), ClampToInt(int64_t(p.y) - 3),
                       ClampToInt(int64_t(p.x) + 3), ClampToInt(int64_t(p.y) + 3));
    return view ? view->ClientToDoc(client) : client;
}

// For a selected object the result is the number of the handle hit, the lowest when several
// overlap, and 0 for a point on the body. Otherwise it is just 1 or 0 for the body.
int CDrawObj::HitTest(CPoint point, IDrawView* view, bool selected) const {
    if (selected) {
        for (int n = 1; n <= HandleCount(); ++n)
            if (HandleHitRect(n, view).PtInRect(point))
                return n;
        return 0;
    }
    return m_position.PtInRect(point) ? 1 : 0;
}

bool CDrawObj::IntersectsRect(const CRect& r) const {
    return RectsOverlap(m_position, r);
}

// Moves only the edges the handle belongs to. An edge dragged past its opposite leaves the
// rectangle inverted, so users of the position normalise it where they need to. An unknown handle
// number changes nothing.
void CDrawObj::MoveHandle(int n, CPoint pt, IDrawView* view) {
    CRect r = m_position;
    switch (n) {
        case 1:
            r.left = pt.x, r.top = pt.y;
            break;
        case 2:
            r.top = pt.y;
            break;
        case 3:
            r.right = pt.x, r.top = pt.y;
            break;
        case 4:
            r.right = pt.x;
            break;
        case 5:
            r.right = pt.x, r.bottom = pt.y;
            break;
        case 6:
            r.bottom = pt.y;
            break;
        case 7:
            r.left = pt.x, r.bottom = pt.y;
            break;
        case 8:
            r.left = pt.x;
            break;
        default:
            return;
    }
    MoveToRect(r, view);
}

void CDrawObj::Open(IDrawView*) {
    EditProperties();
}

// False when no editor is set or the editor returns false; only an accepted edit repaints and
// marks the document.
bool CDrawObj::EditProperties() {
    if (!g_editor || !g_editor(*this))
        return false;
    Invalidate();
    return true;
}

void CDrawObj::ScaleToImage(CRect& r) const {
    r = ScaleRect(r, m_drawScale);
}

// Going from scale 1 to 2 gives the factor 0.5, so 100 becomes 50. Both scales are then set to the
// new one, which makes a second call with the same scale change nothing. A scale of 0 or less is
// ignored, as it would be the divisor.
void CDrawObj::Rescale(float newScale, float /*oldScale*/) {
    if (newScale <= 0)
        return;
    // The position scale says in which zoom the position is expressed; it
    // wins over the caller's idea of the old scale.
    const double factor = double(m_posScale) / double(newScale);
    m_position = ScaleRect(m_position, factor);
    m_posScale = m_drawScale = newScale;
}

// 0 is no fill, 2 black and 1 any other colour. ApplyFillChoice takes the same numbers and sets
// white for 1.
int CDrawObj::FillChoice() const {
    if (!m_bBrush)
        return 0;
    return m_logbrush.colour == 0 ? 2 : 1;
}

void CDrawObj::ApplyFillChoice(int fillChoice, int borderKind) {
    m_bBrush = fillChoice != 0;
    if (fillChoice == 1)
        m_logbrush.colour = 0xFFFFFF;
    else if (fillChoice == 2)
        m_logbrush.colour = 0;
    SetBorderKind(borderKind);
    Invalidate();
}

// ---- CDrawRect

CDrawRect::CDrawRect(const CRect& position) : CDrawObj(position) {
    m_borderKind = 1;
    m_bBrush = 0;
}

// A line has only its two ends as handles. Its handle 2 is corner 5 of the rectangle, and the next
// three methods all make this same translation.
int CDrawRect::HandleCount() const {
    return m_nShape == SHAPE_LINE ? 2 : 8;
}

CPoint CDrawRect::HandlePoint(int n) const {
    return CDrawObj::HandlePoint(m_nShape == SHAPE_LINE && n == 2 ? 5 : n);
}

Qt::CursorShape CDrawRect::HandleCursor(int n) const {
    return CDrawObj::HandleCursor(m_nShape == SHAPE_LINE && n == 2 ? 5 : n);
}

void CDrawRect::MoveHandle(int n, CPoint point, IDrawView* view) {
    CDrawObj::MoveHandle(m_nShape == SHAPE_LINE && n == 2 ? 5 : n, point, view);
}

void CDrawRect::SetBorderKind(int kind) {
    if (m_nShape != SHAPE_LINE) {
        CDrawObj::SetBorderKind(kind);
        return;
    }
    m_bPen = kind != 0;  // a line's width has its own dialog
    m_borderKind = kind;
}

void CDrawRect::ApplyLineWidth(int width) {
    m_logpen.width = {width, width};
    Invalidate();
}

void CDrawRect::Draw(CDC* dc, IDrawView*, bool burnIn) {
    if (!dc)
        return;
    CRect r = m_position;
    if (burnIn) {
        if (m_drawScale != m_posScale)
            m_drawScale = m_posScale;
        ScaleToImage(r);
    }
    switch (m_nShape) {
        case SHAPE_LINE: {
            if (!m_bPen)
                return;  // the null pen draws nothing
            // Only slanted lines are shortened; horizontal and vertical ones keep their full
            // length.
            if (r.top != r.bottom && r.left != r.right) {
                // Pull both ends in by half the pen width so that the wide
                // pen's square ends stay within the drawn span.
                auto pull = [](int& a, int& b, int w) {
                    int& lo = a < b ? a : b;
                    int& hi = a < b ? b : a;
                    // The two halves add up to the pen width even when it is odd: with width 3, a
                    // span from 10 to 50 becomes 12 to 49.
                    lo = ClampToInt(int64_t(lo) + (w + 1) / 2);
                    hi = ClampToInt(int64_t(hi) - w / 2);
                };
                pull(r.top, r.bottom, m_logpen.width.y);
                pull(r.left, r.right, m_logpen.width.x);
            }
            const CPen old = dc->SelectObject(CPen(PS_SOLID, m_logpen.width.x, m_logpen.colour));
            dc->MoveTo(r.left, r.top);
            dc->LineTo(r.right, r.bottom);
            dc->SelectObject(old);
            return;
        }
        case SHAPE_HIGHLIGHT:
        case SHAPE_RECTANGLE: {
            RectPaint how;
            how.pen = m_bPen != 0;
            how.penWidth = m_logpen.width.x;
            how.penColour = m_logpen.colour;
            how.fill = m_bBrush != 0;
            how.fillColour = m_logbrush.colour;
            how.mask = m_nShape == SHAPE_HIGHLIGHT;
            PaintRect(dc, r, how);
            return;
        }
        default:
            return;
    }
}

bool CDrawRect::IntersectsRect(const CRect& rc) const {
    // The margin gives a flat line, whose position has no height, a box that can overlap
    // something. It also settles most misses before the band is computed.
    const CRect pos = Inflated(m_position, 2);
    const CRect r = Normalized(rc);
    if (!RectsOverlap(pos, r))
        return false;
    if (m_nShape != SHAPE_LINE)
        return true;
    const double L = m_position.left, T = m_position.top, R = m_position.right,
                 B = m_position.bottom;
    // The division is in whole numbers: width 2 gives 3. A line from 0,0 to 100,0 then has the
    // band corners -3,-3, 3,3, 103,3 and 97,-3.
    const double a = (m_logpen.width.x + 5) / 2, b = (m_logpen.width.y + 5) / 2;
    // The signs follow the line's direction, so that the corners lie on both sides of it whichever
    // way it was drawn.
    const double sx = L < R ? 1 : -1, sy = T < B ? 1 : -1;
    const Vec band[4] = {{L - a * sx, T + b * sy},
                         {L + a * sx, T - b * sy},
                         {R + a * sx, B - b * sy},
                         {R - a * sx, B + b * sy}};
    return BandTouchesRect(band, r);
}
