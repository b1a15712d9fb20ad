#pragma once
// Painting helpers shared by the object kinds (not installed).

#include "pelx/afx/types.h"

class CDC;
struct LOGPEN;

namespace pelvwr::draw {

// A rectangle filled with `fill` (when given) and framed inside by the pen
// width (when the pen is on), like an inside-frame pen. With mask, colours
// are combined with the page by AND, so dark marks under them stay.
struct RectPaint {
    bool pen = false;
    int penWidth = 1;
    COLORREF penColour = 0;
    bool fill = false;
    COLORREF fillColour = 0;
    bool mask = false;
};
void PaintRect(CDC* dc, const CRect& r, const RectPaint& how);
// Whether the device context stands for a page of two colours.
bool IsTwoColourTarget(const CDC* dc);

}  // namespace pelvwr::draw
