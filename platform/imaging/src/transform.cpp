/*
 * Flips, mirrors, rotates, crops and overlays images. Flipping, mirroring and half turns work
 * within the existing pixels, while quarter turns and crops build a second record and move it into
 * place only when it is finished, so an error code from them leaves the old picture as it was.
 * Pixels narrower than a byte are moved one index at a time, and wider ones as whole bytes.
 */
#include "pelx/imaging/transform.h"

#include <algorithm>
#include <new>

#include "pelx/imaging/kitresult.h"
#include "pixelops.h"

namespace pelx::imaging {
namespace {

using detail::indexAt;
using detail::setIndex;

// Copies pixel sx of one row to pixel dx of another at the same depth.
inline void movePixel(const uint8_t* src, int32_t sx, uint8_t* dst, int32_t dx, int bpp) {
    // Pixels below 8 bits share bytes, so they are read and written by index. At 24 bits n is 3,
    // and pixel 5 starts at byte 15.
    if (bpp < 8) {
        setIndex(dst, dx, bpp, indexAt(src, sx, bpp));
        return;
    }
    const int n = bpp / 8;
    std::copy_n(src + std::size_t(sx) * n, n, dst + std::size_t(dx) * n);
}

bool usable(const ImageRecord& image) {
    return image.allocated() && image.width > 0 && image.height > 0 &&
           isValidDepth(image.bitsPerPixel);
}

// A record like `like` (depth, palette, orientation, resolutions) of w x h.
int makeLike(ImageRecord& out, const ImageRecord& like, int32_t w, int32_t h) {
    out.orientation = like.orientation;
    out.xResolution = like.xResolution;
    out.yResolution = like.yResolution;
    try {
        // Only depths up to 8 bits pass a palette on. An allocation that throws becomes
        // kErrNoMemory, and other result codes go back unchanged.
        const int r =
            allocateImage(out, w, h, like.bitsPerPixel,
                          like.bitsPerPixel <= 8 ? like.palette.data() : nullptr, like.colors);
        return r;
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

}  // namespace

int flipImage(ImageRecord& image) {
    if (!usable(image))
        return kErrNoImage;
    const std::size_t bpl = std::size_t(image.bytesPerLine);
    // The two rows close in on the middle: with height 5, rows 0 and 4 then 1 and 3 are swapped,
    // and row 2 stays. Reversing the rows in memory gives the same picture whichever end is the
    // top.
    for (int32_t top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(image.memoryRow(top), image.memoryRow(top) + bpl, image.memoryRow(bottom));
    return kSuccess;
}

int mirrorImage(ImageRecord& image) {
    if (!usable(image))
        return kErrNoImage;
    const int bpp = image.bitsPerPixel;
    // Holds the untouched row, since mirroring in place would read pixels already overwritten. At
    // width 4, x = 3 needs pixel 0, which was replaced at x = 0.
    std::vector<uint8_t> row(std::size_t(image.bytesPerLine));
    for (int32_t y = 0; y < image.height; ++y) {
        uint8_t* line = image.memoryRow(y);
        std::copy_n(line, row.size(), row.data());
        for (int32_t x = 0; x < image.width; ++x)
            movePixel(row.data(), image.width - 1 - x, line, x, bpp);
    }
    return kSuccess;
}

int rotateImageRight(ImageRecord& image, int degrees) {
    if (degrees != 90 && degrees != 180 && degrees != 270)
        return kErrInvalidParameter;
    if (!usable(image))
        return kErrNoImage;
    // A half turn is a flip followed by a mirror, so no second image is needed.
    if (degrees == 180) {
        const int r = flipImage(image);
        return r == kSuccess ? mirrorImage(image) : r;
    }
    ImageRecord out;
    const int r = makeLike(out, image, image.height, image.width);
    if (r != kSuccess)
        return r;
    // makeLike copied the resolutions unturned. The axes trade places in a quarter turn, so 200 by
    // 100 becomes 100 by 200.
    std::swap(out.xResolution, out.yResolution);
    const int bpp = image.bitsPerPixel;
    const int32_t w = image.width, h = image.height;
    // Output (x, y) from the top; clockwise: source (y, h - 1 - x);
    // anticlockwise (270): source (w - 1 - y, x).
    for (int32_t y = 0; y < out.height; ++y) {
        uint8_t* dst = out.scanLine(y);
        for (int32_t x = 0; x < out.width; ++x) {
            // For a source 3 wide and 2 high the output is 2 wide and 3 high. At 90 degrees,
            // output (0, 0) comes from row 1, column 0, the bottom left; at 270 it comes from row
            // 0, column 2, the top right.
            if (degrees == 90)
                movePixel(image.scanLine(h - 1 - x), y, dst, x, bpp);
            else
                movePixel(image.scanLine(x), w - 1 - y, dst, x, bpp);
        }
    }
    image = std::move(out);
    return kSuccess;
}

int copyImageRect(ImageRecord& dst, const ImageRecord& src, int32_t x, int32_t y, int32_t w,
                  int32_t h) {
    if (!usable(src))
        return kErrNoImage;
    // The rectangle is clipped to the source, in 64 bits so that x + w cannot overflow. With x =
    // -5, w = 20 and a source 100 wide, columns 0 to 14 are copied.
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + w, src.width);
    const int64_t bottom = std::min<int64_t>(int64_t(y) + h, src.height);
    if (w <= 0 || h <= 0 || right <= left || bottom <= top)
        return kErrInvalidImageSize;
    // Building into a separate record lets dst and src be the same image.
    ImageRecord out;
    const int r = makeLike(out, src, int32_t(right - left), int32_t(bottom - top));
    if (r != kSuccess)
        return r;
    const int bpp = src.bitsPerPixel;
    for (int32_t row = 0; row < out.height; ++row) {
        const uint8_t* s = src.scanLine(int32_t(top) + row);
        uint8_t* d = out.scanLine(row);
        // From 8 bits up a row is one block copy. Below that, left may fall inside a byte, so the
        // pixels have to be shifted one by one.
        if (bpp >= 8)
            std::copy_n(s + std::size_t(left) * (bpp / 8), std::size_t(out.width) * (bpp / 8), d);
        else
            for (int32_t col = 0; col < out.width; ++col)
                movePixel(s, int32_t(left) + col, d, col, bpp);
    }
    dst = std::move(out);
    return kSuccess;
}

// The mask holds one byte for each source pixel, row by row from the top, and non-zero means copy;
// an empty mask copies everything. Pixels are copied as stored, so palette indices take their
// colours from dst's palette.
int combineImage(ImageRecord& dst, int32_t x, int32_t y, const ImageRecord& src,
                 const std::vector<uint8_t>& mask) {
    if (!usable(dst) || !usable(src))
        return kErrNoImage;
    if (dst.bitsPerPixel != src.bitsPerPixel)
        return kErrUnsupportedDepth;
    if (!mask.empty() && mask.size() < std::size_t(src.width) * std::size_t(src.height))
        return kErrInvalidParameter;
    const int bpp = dst.bitsPerPixel;
    // Source columns that land inside dst. With x = -3, a source 10 wide and dst 5 wide, columns 3
    // to 7 go to 0 to 4. Without overlap the loops do nothing and the result is still kSuccess.
    const int64_t left = std::max<int64_t>(0, -int64_t(x));
    const int64_t right = std::min<int64_t>(src.width, int64_t(dst.width) - x);
    for (int64_t row = std::max<int64_t>(0, -int64_t(y));
         row < src.height && int64_t(y) + row < dst.height; ++row) {
        const uint8_t* s = src.scanLine(int32_t(row));
        uint8_t* d = dst.scanLine(int32_t(y + row));
        // The mask row follows the source row, so rows clipped off the top are still counted.
        const uint8_t* m = mask.empty() ? nullptr : mask.data() + row * src.width;
        for (int64_t col = left; col < right; ++col)
            if (!m || m[col])
                movePixel(s, int32_t(col), d, int32_t(x + col), bpp);
    }
    return kSuccess;
}

}  // namespace pelx::imaging
