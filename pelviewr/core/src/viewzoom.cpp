/*
 * Computes zoom percentages, scaled page sizes, measurement text and thumbnail layout from plain
 * numbers, keeping no state between calls. Page sizes are multiplied in 64 bits. Both fitZoom and
 * scaledPageSize round through roundDiv, so a fitted zoom is tested with the rounding that scaling
 * applies.
 */
#include "pelx/viewer/viewzoom.h"

#include <algorithm>
#include <cstdio>

namespace pelx::viewer {

// Rounds halves away from zero: 5 / 2 gives 3 and -5 / 2 gives -3. A zero divisor gives 0.
int64_t roundDiv(int64_t a, int64_t b) {
    if (b == 0)
        return 0;
    if (b < 0)
        a = -a, b = -b;
    return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
}

int clampZoom(int percent) {
    return std::clamp(percent, kMinZoom, kMaxZoom);
}

int clampApplyZoom(int percent) {
    return std::clamp(percent, kMinApplyZoom, kMaxApplyZoom);
}

int zoomInStep(int percent) {
    // Truncation means the two steps do not undo each other exactly: within the limits, 101 steps
    // in to 151, which steps out to 100.
    return clampZoom(int(int64_t(clampZoom(percent)) * 3 / 2));
}

int zoomOutStep(int percent) {
    return clampZoom(int(int64_t(clampZoom(percent)) * 2 / 3));
}

ScaledSize scaledPageSize(int64_t width, int64_t height, int percent) {
    return {roundDiv(width * percent, 100), roundDiv(height * percent, 100)};
}

int limitZoomToCoordinates(int64_t width, int64_t height, int percent) {
    const ScaledSize s = scaledPageSize(width, height, percent);
    // The 1 is taken off because roundDiv may round up, which could push the side past the limit
    // again.
    if (s.width > kMaxScaledSide && width > 0)
        percent = int(roundDiv(100 * kMaxScaledSide, width) - 1);
    // Measures with the percentage already lowered for the width, so the height can only reduce it
    // further.
    if (scaledPageSize(width, height, percent).height > kMaxScaledSide && height > 0)
        percent = int(roundDiv(100 * kMaxScaledSide, height) - 1);
    return std::max(percent, kMinApplyZoom);
}

int fitZoom(int64_t width, int64_t height, int64_t areaW, int64_t areaH) {
    if (width <= 0 || height <= 0 || areaW <= 0 || areaH <= 0)
        return kMinApplyZoom;
    // The zoom first fills the area along the longer side, then drops until the shorter side fits
    // too. A 1000 x 1100 page in a 500 x 1000 area starts at 91 and ends at 50, if the limits
    // allow. Square pages take the portrait path.
    const bool landscape = height < width;
    const int64_t side = landscape ? height : width;
    const int64_t limit = landscape ? areaH : areaW;
    // Starting above the top gives the same result once clamped.
    int64_t z = std::clamp<int64_t>(
        landscape ? roundDiv(100 * areaW, width) : roundDiv(100 * areaH, height), kMinApplyZoom,
        kMaxApplyZoom);
    while (z > kMinApplyZoom && roundDiv(side * z, 100) > limit)
        --z;
    return int(z);
}

int fitInWindowZoom(int64_t width, int64_t height, int64_t areaW, int64_t areaH) {
    if (width <= 0 || height <= 0)
        return kMinApplyZoom;
    // Truncating division keeps both sides inside the area: 300 x 100 in 200 x 200 gives 66, where
    // 67 would be 201 wide.
    const int64_t z = std::min(100 * std::max<int64_t>(areaW, 0) / width,
                               100 * std::max<int64_t>(areaH, 0) / height);
    return z < 2 ? 1 : int(std::min<int64_t>(z, INT32_MAX));
}

int fitWidthZoom(int64_t width, int64_t frameWidth) {
    if (width <= 0)
        return 100;
    return int(std::clamp<int64_t>(roundDiv(100 * frameWidth, width), 0, INT32_MAX));
}

int trueSizeZoom(int screenPpi, int pageXResolution) {
    if (pageXResolution <= 0 || screenPpi <= 0)
        return 100;
    // A 200 ppi page on a 96 ppi screen gives 48.
    return int(roundDiv(int64_t(100) * screenPpi, pageXResolution));
}

namespace {

// Whether the format holds exactly two floating conversions (f, e, g, with
// flags, width and precision) and no other conversion but "%%".
bool twoFloatConversions(const std::string& f) {
    // The format goes to snprintf with exactly two doubles, so a conversion of another type, or a
    // third one, would read arguments that do not match.
    int found = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%')
            continue;
        if (++i >= f.size())
            return false;
        if (f[i] == '%')
            continue;
        while (i < f.size() && std::string_view("-+ #0").find(f[i]) != std::string_view::npos)
            ++i;
        int digits = 0;
        // A third digit is not skipped and then fails the conversion check, which keeps widths
        // below 100. A "*" fails there as well, since it would take an extra argument.
        while (i < f.size() && f[i] >= '0' && f[i] <= '9' && ++digits <= 2)
            ++i;
        if (i < f.size() && f[i] == '.') {
            ++i;
            digits = 0;
            while (i < f.size() && f[i] >= '0' && f[i] <= '9' && ++digits <= 2)
                ++i;
        }
        if (i < f.size() && f[i] == 'l')
            ++i;
        if (i >= f.size() || std::string_view("fFeEgG").find(f[i]) == std::string_view::npos)
            return false;
        ++found;
    }
    return found == 2;
}

}  // namespace

std::string measurementText(const std::string& format, bool usInches, int64_t regionWidth,
                            int64_t regionHeight, int xResolution, int yResolution) {
    const double factor = usInches ? 1.0 : 2.54;
    // 400 pixels at 200 per inch give 2.00 in inches and 5.08 in centimetres; an unknown
    // resolution gives 0.
    const double w = xResolution > 0 ? factor * double(regionWidth) / xResolution : 0.0;
    const double h = yResolution > 0 ? factor * double(regionHeight) / yResolution : 0.0;
    const std::string f = twoFloatConversions(format) ? format : std::string("%.2f x %.2f");
    // Holds 30 characters and the terminator; snprintf cuts longer text.
    char text[31];
    std::snprintf(text, sizeof text, f.c_str(), w, h);
    return text;
}

ThumbRect thumbnailRect(int index, bool horizontal) {
    // Indexes start at 1, and lower ones are treated as 1. In a horizontal strip, index 3 lies 250
    // to the right of the first.
    const int n = std::max(index, 1) - 1;
    ThumbRect r{23, 35, 125, 160};
    const int dx = horizontal ? 125 * n : 0, dy = horizontal ? 0 : 160 * n;
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

ScaledSize thumbnailStripSize(int pages, bool horizontal) {
    const int64_t n = std::max(pages, 0);
    return horizontal ? ScaledSize{23 + 125 * n, 180} : ScaledSize{160, 35 + 160 * n};
}

ScaledSize thumbnailFit(int64_t width, int64_t height, int64_t clientW, int64_t clientH) {
    if (width <= 0 || height <= 0)
        return {};
    // The longer side fills the client area and the other follows in proportion, truncated: 100 x
    // 200 with a client height of 100 becomes 50 x 100.
    if (height < width)
        return {clientW, clientW * height / width};
    return {clientH * width / height, clientH};
}

}  // namespace pelx::viewer
