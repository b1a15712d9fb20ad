/*
 * Small value types for pixel geometry and colour, passed between drawing, layout and region code.
 * The arithmetic is plain int with no overflow check. Constructors store edges as given, even
 * reversed, so call NormalizeRect before relying on Width, Height or PtInRect.
 */
#pragma once
// Points, sizes, rectangles and colours in the form the programs use them:
// integer device or logical units, rectangles with exclusive right and
// bottom, colours as 0x00BBGGRR.

#include <algorithm>
#include <cstdint>

#include "pelx/wintypes.h"

using COLORREF = uint32_t;
// Only the low 8 bits of a channel are kept, so 256 becomes 0, not 255. RGB(1, 2, 3) gives
// 0x00030201.
constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) {
    return c & 0xFF;
}
constexpr int GetGValue(COLORREF c) {
    return (c >> 8) & 0xFF;
}
constexpr int GetBValue(COLORREF c) {
    return (c >> 16) & 0xFF;
}

struct CPoint {
    int x = 0, y = 0;
    constexpr CPoint() = default;
    constexpr CPoint(int x_, int y_) : x(x_), y(y_) {}
    constexpr bool operator==(const CPoint&) const = default;
};

struct CSize {
    int cx = 0, cy = 0;
    constexpr CSize() = default;
    constexpr CSize(int w, int h) : cx(w), cy(h) {}
    constexpr bool operator==(const CSize&) const = default;
};

struct CRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    constexpr CRect() = default;
    constexpr CRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    // A reversed rectangle counts as empty too, and PtInRect finds no point in it.
    constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
    constexpr bool PtInRect(CPoint p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    constexpr void NormalizeRect() {
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
    }
    constexpr void OffsetRect(int dx, int dy) { left += dx, right += dx, top += dy, bottom += dy; }
    // Both sides move, so the width grows by 2 * dx. Negative values shrink and may reverse the
    // edges: width 4 with dx -3 becomes -2.
    constexpr void InflateRect(int dx, int dy) { left -= dx, right += dx, top -= dy, bottom += dy; }
    constexpr bool operator==(const CRect&) const = default;
};
