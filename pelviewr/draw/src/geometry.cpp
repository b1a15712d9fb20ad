/*
 * Coordinate arithmetic that stops at the int limits instead of wrapping. Sums and products are
 * taken in 64 bits or as doubles and come back through ClampToInt. Helpers that need ordered
 * corners normalise them first, while the others keep the direction a rectangle was drawn in. The
 * view's conversions at the end add or subtract the scroll position in the same way.
 */
#include "pelvwr/draw/geometry.h"

#include <cmath>
#include <limits>

#include "pelvwr/draw/drawhost.h"

namespace pelvwr::draw {

int ClampToInt(int64_t v) {
    constexpr int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    return static_cast<int>(v < lo ? lo : v > hi ? hi : v);
}

int ClampToInt(double v) {
    // NaN would pass both comparisons below, and converting it to int is undefined.
    if (std::isnan(v))
        return 0;
    constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    return static_cast<int>(v < lo ? lo : v > hi ? hi : v);
}

int ScaleCoord(int c, double scale) {
    // Half away from zero: the same as adding 0.5 and truncating for the
    // usual non-negative coordinates, and a scale of 1 keeps negative ones
    // too (adding 0.5 moved them by one on every rescale).
    return ClampToInt(std::round(double(c) * scale));
}

CRect ScaleRect(const CRect& r, double scale) {
    return {ScaleCoord(r.left, scale), ScaleCoord(r.top, scale), ScaleCoord(r.right, scale),
            ScaleCoord(r.bottom, scale)};
}

CRect Normalized(const CRect& r) {
    CRect n = r;
    n.NormalizeRect();
    return n;
}

// Halves the difference and truncates, so an odd distance rounds towards a: Mid(0, 5) is 2 and
// Mid(5, 0) is 3.
int Mid(int a, int b) {
    return ClampToInt(int64_t(a) + (int64_t(b) - int64_t(a)) / 2);
}

// Handles run clockwise from the first corner, with even numbers on the middles of the sides.
CPoint RectHandlePoint(const CRect& r, int n) {
    const int cx = Mid(r.left, r.right), cy = Mid(r.top, r.bottom);
    switch (n) {
        case 1:
            return {r.left, r.top};
        case 2:
            return {cx, r.top};
        case 3:
            return {r.right, r.top};
        case 4:
            return {r.right, cy};
        case 5:
            return {r.right, r.bottom};
        case 6:
            return {cx, r.bottom};
        case 7:
            return {r.left, r.bottom};
        case 8:
            return {r.left, cy};
        default:
            return {r.left, r.top};
    }
}

// A zero divisor gives -1. Otherwise half the divisor is added before dividing: MulDiv(5, 200, 72)
// is 1036 / 72, or 14.
int MulDiv(int a, int b, int c) {
    if (c == 0)
        return -1;
    // Rounded half away from zero.
    int64_t num = int64_t(a) * b, den = c;
    if (den < 0)
        num = -num, den = -den;
    const int64_t q = num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
    return ClampToInt(q);
}

CRect Inflated(const CRect& r, int d) {
    const CRect n = Normalized(r);
    return {ClampToInt(int64_t(n.left) - d), ClampToInt(int64_t(n.top) - d),
            ClampToInt(int64_t(n.right) + d), ClampToInt(int64_t(n.bottom) + d)};
}

// The strict comparisons mean that touching edges and empty rectangles do not overlap.
bool RectsOverlap(const CRect& a, const CRect& b) {
    const CRect x = Normalized(a), y = Normalized(b);
    return std::max(x.left, y.left) < std::min(x.right, y.right) &&
           std::max(x.top, y.top) < std::min(x.bottom, y.bottom);
}

}  // namespace pelvwr::draw

CPoint IDrawView::DocToClient(CPoint p) const {
    const CPoint s = ScrollPosition();
    return {pelvwr::draw::ClampToInt(int64_t(p.x) - s.x),
            pelvwr::draw::ClampToInt(int64_t(p.y) - s.y)};
}

CPoint IDrawView::ClientToDoc(CPoint p) const {
    const CPoint s = ScrollPosition();
    return {pelvwr::draw::ClampToInt(int64_t(p.x) + s.x),
            pelvwr::draw::ClampToInt(int64_t(p.y) + s.y)};
}

CRect IDrawView::ClientToDoc(const CRect& r) const {
    const CPoint a = ClientToDoc(CPoint(r.left, r.top)), b = ClientToDoc(CPoint(r.right, r.bottom));
    return {a.x, a.y, b.x, b.y};
}
