/*
 * Stores a region as a map from y to a list of half-open x spans, where a row without pixels has
 * no entry. The Create functions turn a shape into rows; ellipses and polygons take the pixels
 * whose centres lie inside. CombineRgn merges two regions row by row through combine, which keeps
 * the spans sorted and apart. GetRgnBox depends on both rules when it reads the first and last
 * span of a row without checking for an empty list.
 */
#include "pelx/afx/region.h"

#include <algorithm>
#include <cmath>

namespace {

using Spans = CRgn::Spans;

// Merges two span lists under a boolean rule on (in a, in b).
template <class Op>
Spans combine(const Spans& a, const Spans& b, Op op) {
    // Membership can change only at an edge, so testing the left end of each gap between
    // neighbouring edges decides the whole gap. For [0,10) and [5,15) the edges are 0, 5, 10 and
    // 15: a difference keeps [0,5), while an or accepts all three gaps and joins them into [0,15).
    std::vector<int> edges;
    for (const auto& s : a)
        edges.insert(edges.end(), {s.first, s.second});
    for (const auto& s : b)
        edges.insert(edges.end(), {s.first, s.second});
    std::sort(edges.begin(), edges.end());
    // Edges common to both lists must be dropped, or they would produce spans of zero width.
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    auto inside = [](const Spans& s, int x) {
        for (const auto& p : s)
            if (x >= p.first && x < p.second)
                return true;
        return false;
    };
    Spans out;
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        const int x = edges[i];
        if (!op(inside(a, x), inside(b, x)))
            continue;
        // Extending the last span when the next piece touches it gives equal rows equal lists,
        // which GetRgnBox needs for its row comparison.
        if (!out.empty() && out.back().second == x)
            out.back().second = edges[i + 1];
        else
            out.emplace_back(x, edges[i + 1]);
    }
    return out;
}

}  // namespace

bool CRgn::CreateRectRgn(int left, int top, int right, int bottom) {
    rows_.clear();
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    // Zero width must stop here, or each row would store an empty span. Zero height needs no test,
    // as the loop then does not run.
    if (left == right)
        return true;
    for (int y = top; y < bottom; ++y)
        rows_[y] = {{left, right}};
    return true;
}

bool CRgn::CreateEllipticRgn(int left, int top, int right, int bottom) {
    rows_.clear();
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    const double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
    // Corners are not swapped here: a reversed or flat box leaves the region empty and still
    // counts as success.
    if (rx <= 0 || ry <= 0)
        return true;
    for (int y = top; y < bottom; ++y) {
        const double dy = (y + 0.5 - cy) / ry;
        if (dy * dy >= 1)
            continue;
        // Half the chord at the row's centre. For the box 0, 0, 4, 4, row 0 has dy -0.75 and half
        // about 1.32, which gives [1,3); row 1 has dy -0.25 and half about 1.94, which gives
        // [0,4).
        const double half = rx * std::sqrt(1 - dy * dy);
        const int x0 = static_cast<int>(std::ceil(cx - half - 0.5));
        const int x1 = static_cast<int>(std::floor(cx + half - 0.5)) + 1;
        if (x1 > x0)
            rows_[y] = {{x0, x1}};
    }
    return true;
}

bool CRgn::CreatePolygonRgn(const CPoint* pts, int count, int fillMode) {
    rows_.clear();
    if (!pts || count < 3 || (fillMode != ALTERNATE && fillMode != WINDING))
        return false;
    int ymin = pts[0].y, ymax = pts[0].y;
    for (int i = 1; i < count; ++i)
        ymin = std::min(ymin, pts[i].y), ymax = std::max(ymax, pts[i].y);
    std::vector<std::pair<double, int>> cross;  // x, direction
    for (int y = ymin; y < ymax; ++y) {
        // Rows are sampled halfway between whole y values while the vertices are whole, so the
        // scan line never meets a vertex and no corner is counted twice.
        const double sy = y + 0.5;
        cross.clear();
        for (int i = 0; i < count; ++i) {
            const CPoint a = pts[i], b = pts[(i + 1) % count];
            // A level edge cannot cross the scan line, and skipping it avoids a division by zero
            // below.
            if (a.y == b.y)
                continue;
            const bool down = b.y > a.y;
            const double lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
            if (sy < lo || sy >= hi)
                continue;
            const double x = a.x + (sy - a.y) * (b.x - a.x) / double(b.y - a.y);
            cross.emplace_back(x, down ? 1 : -1);
        }
        std::sort(cross.begin(), cross.end());
        Spans spans;
        int wind = 0;
        for (size_t i = 0; i + 1 < cross.size(); ++i) {
            // WINDING sums edge directions, so where two loops of the same direction overlap the
            // count is 2 and the area is filled. ALTERNATE counts crossings, and the same overlap
            // becomes a hole.
            wind += (fillMode == WINDING) ? cross[i].second : 1;
            const bool in = fillMode == WINDING ? wind != 0 : (wind % 2) != 0;
            if (!in)
                continue;
            // Pixels whose centre lies inside [x_i, x_i+1).
            const int x0 = static_cast<int>(std::ceil(cross[i].first - 0.5));
            // Both ends round alike, so neighbouring spans meet without gap or overlap: crossings
            // 1.5 and 4.2 give [1,4), whose centres are 1.5, 2.5 and 3.5.
            const int x1 = static_cast<int>(std::ceil(cross[i + 1].first - 0.5));
            if (x1 > x0)
                spans = combine(spans, Spans{{x0, x1}}, [](bool p, bool q) { return p || q; });
        }
        if (!spans.empty())
            rows_[y] = std::move(spans);
    }
    return true;
}

int CRgn::CombineRgn(const CRgn& a, const CRgn* b, int mode) {
    if (mode == RGN_COPY) {
        rows_ = a.rows_;
        return GetRgnBox(nullptr);
    }
    // A bad mode or missing b leaves this region unchanged. The check also means that only
    // RGN_DIFF reaches the default case below.
    if (!b || mode < RGN_AND || mode > RGN_DIFF)
        return ERROR_REGION;
    static const Spans none;
    // Built aside, so that this region may itself be a or b.
    std::map<int, Spans> out;
    auto apply = [&](int y) {
        const auto ia = a.rows_.find(y), ib = b->rows_.find(y);
        const Spans& sa = ia == a.rows_.end() ? none : ia->second;
        const Spans& sb = ib == b->rows_.end() ? none : ib->second;
        Spans r;
        switch (mode) {
            case RGN_AND:
                r = combine(sa, sb, [](bool p, bool q) { return p && q; });
                break;
            case RGN_OR:
                r = combine(sa, sb, [](bool p, bool q) { return p || q; });
                break;
            case RGN_XOR:
                r = combine(sa, sb, [](bool p, bool q) { return p != q; });
                break;
            default:
                r = combine(sa, sb, [](bool p, bool q) { return p && !q; });
                break;
        }
        if (!r.empty())
            out[y] = std::move(r);
    };
    for (const auto& [y, s] : a.rows_)
        apply(y);
    // Rows present in a were handled above; only those found in b alone remain.
    for (const auto& [y, s] : b->rows_)
        if (!a.rows_.count(y))
            apply(y);
    rows_ = std::move(out);
    return GetRgnBox(nullptr);
}

bool CRgn::PtInRegion(int x, int y) const {
    const auto it = rows_.find(y);
    if (it == rows_.end())
        return false;
    for (const auto& s : it->second)
        if (x >= s.first && x < s.second)
            return true;
    return false;
}

int CRgn::GetRgnBox(CRect* box) const {
    if (rows_.empty()) {
        if (box)
            *box = {};
        return NULLREGION;
    }
    CRect r{rows_.begin()->second.front().first, rows_.begin()->first,
            rows_.begin()->second.back().second, rows_.rbegin()->first + 1};
    bool simple = true;
    int prevY = rows_.begin()->first - 1;
    for (const auto& [y, s] : rows_) {
        r.left = std::min(r.left, s.front().first);
        r.right = std::max(r.right, s.back().second);
        // Simple means one rectangle: one span per row, no missing row, and each row equal to the
        // first. Rows 0 and 2 without row 1 are therefore complex.
        simple = simple && s.size() == 1 && y == prevY + 1 && s == rows_.begin()->second;
        prevY = y;
    }
    if (box)
        *box = r;
    return simple ? SIMPLEREGION : COMPLEXREGION;
}

void CRgn::OffsetRgn(int dx, int dy) {
    std::map<int, Spans> out;
    for (auto& [y, s] : rows_) {
        for (auto& p : s)
            p.first += dx, p.second += dx;
        // The row number is the map key, so moving vertically needs a new map.
        out[y + dy] = std::move(s);
    }
    rows_ = std::move(out);
}

long long CRgn::Area() const {
    long long a = 0;
    for (const auto& [y, s] : rows_)
        for (const auto& p : s)
            a += p.second - p.first;
    return a;
}
