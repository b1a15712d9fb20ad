#pragma once
// An image operation limited to the page's region: the region's rectangle is
// copied out, the operation runs on the copy, the copy's depth is matched to
// the page, and the result is put back centred on the old rectangle (a turn
// changes its shape). A failed step stops the sequence: the page is then as
// it was, and the result says which step failed.

#include <cstdint>
#include <functional>

#include "pelx/imaging/imagerecord.h"

namespace pelx::viewer {

// A rectangle of page pixels; right and bottom are exclusive.
struct PixelRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The region operation types the page view's commands use.
enum RegionOperationType {
    kRegionFlip = 0,
    kRegionMirror = 1,
    kRegionDespeckle = 2,
    kRegionDespeckleBlack = 3,  // 1-bit pages only
    kRegionDespeckleWhite = 4,  // 1-bit pages only
    kRegionRotate90 = 5,
    kRegionRotate180 = 6,
    kRegionRotate270 = 7,
    kRegionGrey = 8,  // only when the copy has 8 bits or more
};

// Places of failure (context numbers of the error report).
inline constexpr int kCtxRegionBounds = 800600;
inline constexpr int kCtxRegionCopy = 800601;
inline constexpr int kCtxRegionDepth = 800618;
inline constexpr int kCtxRegionCombine = 800617;
int regionOperationContext(int type);  // 800603..800611

struct RegionOperationResult {
    int result = 1;    // kit result of the failed step, or 1
    int context = 0;   // its place, 0 on success
    PixelRect region;  // where the region is now (clipped to the page)
};

using ImageOperation = std::function<int(pelx::imaging::ImageRecord&)>;

// Runs `operation` (reported with `context`) on the region of the page.
RegionOperationResult runRegionOperation(pelx::imaging::ImageRecord& page, PixelRect region,
                                         const ImageOperation& operation, int context);
// One of the types above.
RegionOperationResult runRegionOperation(pelx::imaging::ImageRecord& page, PixelRect region,
                                         int type);

// Converts `picture` to the depth and palette of `page` (what a region's
// copy and a pasted picture need before they are combined onto the page).
int matchPageDepth(pelx::imaging::ImageRecord& picture, const pelx::imaging::ImageRecord& page);

}  // namespace pelx::viewer
