#pragma once
// A region of whole pixels: for each pixel row, sorted disjoint spans
// [x0, x1). Polygons are filled at pixel centres with the alternate
// (even-odd) or winding (non-zero) rule, so shapes that meet share no pixel
// and a combination is exact.

#include <map>
#include <utility>
#include <vector>

#include "pelx/afx/types.h"

enum PolyFillMode { ALTERNATE = 1, WINDING = 2 };
enum RegionCombine { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
enum RegionKind { ERROR_REGION = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };

class CRgn {
public:
    using Spans = std::vector<std::pair<int, int>>;

    bool CreateRectRgn(int left, int top, int right, int bottom);
    bool CreateEllipticRgn(int left, int top, int right, int bottom);
    bool CreatePolygonRgn(const CPoint* points, int count, int fillMode);
    void SetEmpty() { rows_.clear(); }

    // this = a op b (a or b may be this); the kind of the result.
    int CombineRgn(const CRgn& a, const CRgn* b, int mode);
    bool PtInRegion(int x, int y) const;
    bool PtInRegion(CPoint p) const { return PtInRegion(p.x, p.y); }
    // The bounding box; the kind of the region.
    int GetRgnBox(CRect* box) const;
    void OffsetRgn(int dx, int dy);
    bool EqualRgn(const CRgn& other) const { return rows_ == other.rows_; }
    bool IsEmpty() const { return rows_.empty(); }
    long long Area() const;

    const std::map<int, Spans>& Rows() const { return rows_; }

private:
    std::map<int, Spans> rows_;  // only rows with at least one span
};
