/*
 * Converts between dialog units and pixels: 4 horizontal units make one baseX, 8 vertical units
 * one baseY.
 */
#include "pelx/afx/dialogunits.h"

namespace {
// a * b / c rounded half away from zero, in 64 bits.
int mulDiv(int a, int b, int c) {
    if (c == 0)
        return 0;
    const long long p = static_cast<long long>(a) * b;
    const long long half = (c > 0 ? c : -c) / 2;
    return static_cast<int>((p >= 0 ? p + half : p - half) / c);
}
}  // namespace

DialogUnits DialogUnits::FromMetrics(int widthOf52Letters, int height) {
    DialogUnits u;
    // Dividing by 26 gives twice the average width, which is then halved and rounded: 338 gives
    // 13, then 7. The minimum of 1 keeps the FromPixels divisors above zero.
    u.baseX = std::max(1, (widthOf52Letters / 26 + 1) / 2);
    u.baseY = std::max(1, height);
    return u;
}

int DialogUnits::ToPixelsX(int du) const {
    return mulDiv(du, baseX, 4);
}
int DialogUnits::ToPixelsY(int du) const {
    return mulDiv(du, baseY, 8);
}
int DialogUnits::FromPixelsX(int px) const {
    return mulDiv(px, 4, baseX);
}
int DialogUnits::FromPixelsY(int px) const {
    return mulDiv(px, 8, baseY);
}

CRect DialogUnits::MapDialogRect(CRect r) const {
    return {ToPixelsX(r.left), ToPixelsY(r.top), ToPixelsX(r.right), ToPixelsY(r.bottom)};
}
