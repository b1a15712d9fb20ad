#pragma once
// Dialog units: layouts are given in units of the dialog font, a quarter of
// the average character width across and an eighth of the character height
// down, so that a dialog grows with its font and the screen's scale.

#include "pelx/afx/types.h"

struct DialogUnits {
    int baseX = 8;   // average character width in pixels
    int baseY = 16;  // character height in pixels

    // From the font: the width of "A".."Z" "a".."z" (a 52-character
    // string) and the line height, both in pixels.
    static DialogUnits FromMetrics(int widthOf52Letters, int height);

    // Rounded to the nearest pixel, as the original rounding did.
    int ToPixelsX(int du) const;
    int ToPixelsY(int du) const;
    int FromPixelsX(int px) const;
    int FromPixelsY(int px) const;
    CRect MapDialogRect(CRect r) const;
};
