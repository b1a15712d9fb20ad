#pragma once
// The page view's arithmetic without a window: zoom steps and limits, the
// fits, the page rectangle at a zoom, the measurement text of a region and
// the geometry of the thumbnail strip.

#include <cstdint>
#include <string>

namespace pelx::viewer {

// Zoom in and out and the page changes keep the zoom within these.
inline constexpr int kMinZoom = 5;
inline constexpr int kMaxZoom = 1600;
// What reaches the page rectangle is never below 1 (a fit in a window of no
// size) nor above the dialog's top.
inline constexpr int kMinApplyZoom = 1;
inline constexpr int kMaxApplyZoom = 1600;
// Scaled sides stay within 16-bit scroll coordinates.
inline constexpr int64_t kMaxScaledSide = 32767;

// a / b rounded to the nearest integer (halves away from zero); 0 when b is 0.
int64_t roundDiv(int64_t a, int64_t b);

int clampZoom(int percent);       // 5..1600
int clampApplyZoom(int percent);  // 1..1600
int zoomInStep(int percent);      // percent * 3 / 2, clamped
int zoomOutStep(int percent);     // percent * 2 / 3, clamped

struct ScaledSize {
    int64_t width = 0;
    int64_t height = 0;
};
// The page's size at the zoom, each side rounded to the nearest pixel.
ScaledSize scaledPageSize(int64_t width, int64_t height, int percent);
// The zoom lowered, when needed, so that the scaled sides stay within
// kMaxScaledSide: 100 * 32767 / side rounded, less one; width first.
int limitZoomToCoordinates(int64_t width, int64_t height, int percent);

// The largest zoom (from the rounded start, lowered by one) at which a page
// width x height fits into an area areaW x areaH; at least 1, at most 1600.
int fitZoom(int64_t width, int64_t height, int64_t areaW, int64_t areaH);
// The smaller of the two integer ratios; 1 when that is below 2.
int fitInWindowZoom(int64_t width, int64_t height, int64_t areaW, int64_t areaH);
// 100 * frame width / page width, rounded; not clamped (apply zoom does).
int fitWidthZoom(int64_t width, int64_t frameWidth);
// 100 * screen pixels per inch / page pixels per inch, rounded; a page
// without a resolution is taken as the screen's.
int trueSizeZoom(int screenPpi, int pageXResolution);

// The region's size in inches (factor 1) or centimetres (2.54) through a
// format of the resource module with two floating conversions; at most 30
// characters. A format with any other conversion gives the sizes in a plain
// "%.2f x %.2f" instead of being used.
std::string measurementText(const std::string& format, bool usInches, int64_t regionWidth,
                            int64_t regionHeight, int xResolution, int yResolution);

// Thumbnail strip geometry (thumbnails from 1).
struct ThumbRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};
ThumbRect thumbnailRect(int index, bool horizontal);
ScaledSize thumbnailStripSize(int pages, bool horizontal);
// A page fitted into a thumbnail's client area keeping its shape: landscape
// pages take the full width, others the full height.
ScaledSize thumbnailFit(int64_t width, int64_t height, int64_t clientW, int64_t clientH);

}  // namespace pelx::viewer
