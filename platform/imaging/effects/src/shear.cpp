// Shear: rows (or columns) move by their distance from the first one times
// tan(angle); the image grows to hold the result, the corners take the fill
// colour. Pixels are moved whole at the image's own depth.
#include <cmath>
#include <cstring>
#include <new>

#include "effectbase.h"

namespace pelx::imaging {
namespace {

// The fill colour as one pixel of the image's depth (bytes, or an index).
void fillPixel(const ImageRecord& image, uint32_t rgb, uint8_t out[4]) {
    const uint8_t r = uint8_t(rgb >> 16), g = uint8_t(rgb >> 8), b = uint8_t(rgb);
    // An index sets only out[0], so the other bytes are cleared to give them a defined value.
    std::memset(out, 0, 4);
    if (image.bitsPerPixel <= 8) {
        const std::span<const PaletteEntry> palette(
            image.palette.data(), std::size_t(effects::paletteEntriesInUse(image)));
        out[0] = uint8_t(detail::nearestIndex(palette, r, g, b));
        return;
    }
    const uint8_t colour[3] = {r, g, b};
    detail::rgbToRow(image.bitsPerPixel, colour, 1, out);
}

// Below 8 bits several pixels share a byte, so the index is taken out and put in singly; from 8
// bits up a pixel is bpp / 8 whole bytes. Nothing is converted, so both rows must have the same
// depth.
void copyPixel(const uint8_t* src, int32_t sx, uint8_t* dst, int32_t dx, int bpp) {
    if (bpp < 8) {
        detail::setIndex(dst, dx, bpp, detail::indexAt(src, sx, bpp));
        return;
    }
    const std::size_t n = std::size_t(bpp / 8);
    std::memcpy(dst + std::size_t(dx) * n, src + std::size_t(sx) * n, n);
}

// Expects fill as fillPixel made it for this same depth: an index in the first byte up to 8 bits,
// colour bytes above that.
void putFill(uint8_t* dst, int32_t dx, int bpp, const uint8_t fill[4]) {
    if (bpp < 8)
        detail::setIndex(dst, dx, bpp, fill[0]);
    else
        std::memcpy(dst + std::size_t(dx) * std::size_t(bpp / 8), fill, std::size_t(bpp / 8));
}

}  // namespace

int shear(ImageRecord& image, int angleTimes100, bool horizontal, uint32_t fillRgb) {
    if (int r = effects::checkTarget(image, nullptr); r != kSuccess)
        return r;
    // tan(90) has no value: the range stops well before it.
    if (angleTimes100 < -4500 || angleTimes100 > 4500)
        return kErrInvalidParameter;
    const double t = std::tan(angleTimes100 / 100.0 * M_PI / 180.0);
    const int32_t along = horizontal ? image.height : image.width;  // lines that move
    const int32_t across = horizontal ? image.width : image.height;
    // The last line moves furthest, so its shift alone sets the growth: 101 rows at 45 degrees
    // move by up to 100, and a width of 200 becomes 300. The sum stays in 64 bits until the size
    // limit has been checked.
    const int64_t lastShift = std::llround(double(along - 1) * t);
    const int64_t grown = int64_t(across) + (lastShift < 0 ? -lastShift : lastShift);
    if (grown > kMaxImageDimension)
        return kErrInvalidImageSize;
    const int bpp = image.bitsPerPixel;
    uint8_t fill[4];
    fillPixel(image, fillRgb, fill);
    try {
        ImageRecord out;
        out.orientation = image.orientation;
        out.xResolution = image.xResolution;
        out.yResolution = image.yResolution;
        const int32_t w = horizontal ? int32_t(grown) : image.width;
        const int32_t h = horizontal ? image.height : int32_t(grown);
        // The palette goes along unchanged, so copied indices and the one in fill keep their
        // colours.
        if (int r = allocateImage(out, w, h, bpp, image.palette.data(), image.colors);
            r != kSuccess)
            return r;
        // For a negative angle the shifts run from 0 down to lastShift, and base lifts them all to
        // 0 or more: with lastShift = -100 the first line starts at 100 and the last at 0.
        const int64_t base = lastShift < 0 ? -lastShift : 0;
        auto shift = [&](int32_t line) { return int32_t(base + std::llround(double(line) * t)); };
        if (horizontal) {
            for (int32_t y = 0; y < h; ++y) {
                const uint8_t* src = image.scanLine(y);
                uint8_t* dst = out.scanLine(y);
                const int32_t s = shift(y);
                for (int32_t x = 0; x < w; ++x) {
                    // The row starts s pixels in, so x - s is the source column; values outside
                    // the source row are the corners to fill.
                    const int32_t sx = x - s;
                    if (sx >= 0 && sx < image.width)
                        copyPixel(src, sx, dst, x, bpp);
                    else
                        putFill(dst, x, bpp, fill);
                }
            }
        } else {
            for (int32_t y = 0; y < h; ++y) {
                uint8_t* dst = out.scanLine(y);
                for (int32_t x = 0; x < w; ++x) {
                    // Each column has its own shift while pixels are reached by row, so the shift
                    // is worked out for every pixel here, not once per row.
                    const int32_t sy = y - shift(x);
                    if (sy >= 0 && sy < image.height)
                        copyPixel(image.scanLine(sy), x, dst, x, bpp);
                    else
                        putFill(dst, x, bpp, fill);
                }
            }
        }
        image = std::move(out);
        return kSuccess;
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

}  // namespace pelx::imaging
