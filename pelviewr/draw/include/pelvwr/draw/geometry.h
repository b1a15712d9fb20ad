#pragma once
// Rectangle arithmetic of the drawing objects, done in 64 bits and clamped
// back, so that a huge zoom or page cannot overflow.

#include <cstdint>

#include "pelx/afx/types.h"

namespace pelvwr::draw {

int ClampToInt(int64_t v);
int ClampToInt(double v);
// c * scale rounded half away from zero.
int ScaleCoord(int c, double scale);
CRect ScaleRect(const CRect& r, double scale);
// Left/top no greater than right/bottom.
CRect Normalized(const CRect& r);
// The centre coordinate a + (b - a) / 2, truncated toward zero.
int Mid(int a, int b);
// Handle n (1..8) of r, clockwise from the top-left corner.
CPoint RectHandlePoint(const CRect& r, int n);
// MulDiv: a * b / c rounded to nearest; -1 when c is 0.
int MulDiv(int a, int b, int c);
// Normalised and grown by d on every side.
CRect Inflated(const CRect& r, int d);
bool RectsOverlap(const CRect& a, const CRect& b);

}  // namespace pelvwr::draw
