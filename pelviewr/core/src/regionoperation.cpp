/*
 * Applies an image operation to a rectangle of a page. The rectangle is copied out, the operation
 * changes the copy, matchPageDepth brings it back to the page's depth and palette, and
 * combineImage puts it back centred on the old place. A step that fails ends the run with a
 * context number for that step, and the page is not written before the last one. The overload with
 * a type number picks the operation and calls the general one.
 */
#include "pelx/viewer/regionoperation.h"

#include <algorithm>
#include <span>

#include "pelx/imaging/convert.h"
#include "pelx/imaging/effects.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/transform.h"

namespace pelx::viewer {

using namespace pelx::imaging;

int regionOperationContext(int type) {
    // Types outside 0 to 8 take the nearest end: 12 gives 800611.
    return 800603 + std::clamp(type, 0, 8);
}

int matchPageDepth(ImageRecord& picture, const ImageRecord& page) {
    const int want = page.bitsPerPixel;
    if (want > 8)
        return picture.bitsPerPixel == want ? kSuccess
                                            : convertColors(picture, want, kConvertTrueColour);
    // Equal depth is not enough with a palette: the same index could mean another colour, so the
    // colours in use are compared as well.
    const bool samePalette =
        picture.bitsPerPixel == want && picture.colors == page.colors &&
        std::equal(page.palette.begin(), page.palette.begin() + std::max(page.colors, 0),
                   picture.palette.begin());
    if (samePalette)
        return kSuccess;
    const std::span<const PaletteEntry> palette(page.palette.data(),
                                                std::size_t(std::clamp(page.colors, 1, 256)));
    // 1-bit pages take the nearest of black and white; others are dithered.
    return convertColors(picture, want, (want == 1 ? 0 : kConvertDither) | kConvertUserPalette,
                         palette);
}

RegionOperationResult runRegionOperation(ImageRecord& page, PixelRect region,
                                         const ImageOperation& operation, int context) {
    RegionOperationResult out;
    out.region = region;
    const PixelRect bounds{0, 0, page.width, page.height};
    // Right and bottom are exclusive, so clipping to the page's width and height keeps its last
    // column and row.
    const PixelRect r{std::max(region.left, bounds.left), std::max(region.top, bounds.top),
                      std::min(region.right, bounds.right), std::min(region.bottom, bounds.bottom)};
    if (!page.allocated() || r.empty()) {
        out.result = page.allocated() ? kErrInvalidParameter : kErrNoImage;
        out.context = kCtxRegionBounds;
        return out;
    }
    ImageRecord part;
    int res = copyImageRect(part, page, r.left, r.top, r.width(), r.height());
    if (res != kSuccess)
        return {res, kCtxRegionCopy, region};
    res = operation(part);
    if (res != kSuccess)
        return {res, context, region};
    res = matchPageDepth(part, page);
    if (res != kSuccess)
        return {res, kCtxRegionDepth, region};
    // Centred on the old rectangle; the offset is half the difference.
    const int32_t x = r.left + (r.width() - part.width) / 2;
    // A quarter turn makes 40 by 100 from 100 by 40 at (10, 20): x = 10 + 30 = 40, y = 20 - 30 =
    // -10. A negative start can thus occur; the reported region is cut to the page.
    const int32_t y = r.top + (r.height() - part.height) / 2;
    res = combineImage(page, x, y, part);
    if (res != kSuccess)
        return {res, kCtxRegionCombine, region};
    out.region = {std::max(x, 0), std::max(y, 0), std::min(x + part.width, page.width),
                  std::min(y + part.height, page.height)};
    return out;
}

RegionOperationResult runRegionOperation(ImageRecord& page, PixelRect region, int type) {
    const bool oneBit = page.bitsPerPixel == 1;
    ImageOperation op;
    switch (type) {
        case kRegionFlip:
            op = [](ImageRecord& i) { return flipImage(i); };
            break;
        case kRegionMirror:
            op = [](ImageRecord& i) { return mirrorImage(i); };
            break;
        case kRegionDespeckle:
            op = [](ImageRecord& i) { return despeckle(i); };
            break;
        case kRegionDespeckleBlack:
        case kRegionDespeckleWhite:
            // Not an error on deeper pages: the page stays as it is and the region is returned
            // unchanged.
            if (!oneBit)
                return {kSuccess, 0, region};
            op = [](ImageRecord& i) { return despeckle(i); };
            break;
        case kRegionRotate90:
        case kRegionRotate180:
        case kRegionRotate270: {
            // Relies on the three rotation constants following one another: the second gives 90 *
            // 2 = 180.
            const int degrees = 90 * (type - kRegionRotate90 + 1);
            op = [degrees](ImageRecord& i) { return rotateImageRight(i, degrees); };
            break;
        }
        case kRegionGrey:
            // A copy of fewer than 8 bits is left alone, and nothing is reported.
            if (page.bitsPerPixel < 8)
                return {kSuccess, 0, region};
            // On a 24-bit page the grey copy is turned back into 24 bits before it is combined.
            op = [](ImageRecord& i) { return convertToGrey8(i); };
            break;
        default:
            return {kErrInvalidParameter, regionOperationContext(type), region};
    }
    return runRegionOperation(page, region, op, regionOperationContext(type));
}

}  // namespace pelx::viewer
