/*
 * Scales image records by picking nearest pixels, by weighted averaging, or by a method for 1-bit
 * pages that can keep thin black lines. Each path checks the sizes, builds a second record with
 * the same orientation and resolution, and moves it over the caller's image only when the last row
 * is done. An error, or a progress callback that asks to stop, therefore leaves the image
 * unchanged. Averaging works in two passes, first down the columns and then along the row, with
 * weights computed beforehand for each axis.
 */
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "pelx/imaging/convert.h"
#include "pelx/imaging/kitresult.h"
#include "pixelops.h"
#include "progressrange.h"

namespace pelx::imaging {

using namespace detail;

namespace {

// Source coordinate whose pixel centre is nearest to the centre of target i.
int32_t nearestSource(int32_t i, int32_t target, int32_t source) {
    // Scales the centre i + 0.5 and rounds down, using doubled integers to avoid fractions. From
    // 10 pixels to 3, the targets take sources 10/6 = 1, 30/6 = 5 and 50/6 = 8. The product is 64
    // bits wide because it can exceed 32 bits for large images.
    return int32_t(
        std::min<int64_t>((int64_t(i) * 2 + 1) * source / (int64_t(target) * 2), source - 1));
}

int checkSize(const ImageRecord& image, int32_t w, int32_t h) {
    if (!image.allocated())
        return kErrNoImage;
    if (w < 1 || h < 1 || w > kMaxImageDimension || h > kMaxImageDimension)
        return kErrInvalidImageSize;
    return kSuccess;
}

// Copies whole pixels, so no new colours arise and it works for every depth. The palette goes
// along unchanged because the indices keep their meaning.
int resizeNearest(ImageRecord& image, int32_t w, int32_t h) {
    ImageRecord dst;
    dst.orientation = image.orientation;
    dst.xResolution = image.xResolution;
    dst.yResolution = image.yResolution;
    const int bpp = image.bitsPerPixel;
    int rc = allocateImage(dst, w, h, bpp, image.palette.data(), image.colors);
    if (rc != kSuccess)
        return rc;
    // The column mapping is the same for every row, so it is worked out once.
    std::vector<int32_t> xs(static_cast<size_t>(w));
    for (int32_t x = 0; x < w; ++x)
        xs[size_t(x)] = nearestSource(x, w, image.width);
    const int bytes = bpp / 8;
    ProgressRange progress;
    for (int32_t y = 0; y < h; ++y) {
        // A negative result is the callback's request to stop; it is passed on and the unfinished
        // record is dropped.
        if (progressDue(y) && (rc = progress.step(uint64_t(y), uint64_t(h))) < 0)
            return rc;
        // Both records have the same orientation, so memory rows can be paired directly.
        const uint8_t* in = image.memoryRow(nearestSource(y, h, image.height));
        uint8_t* out = dst.memoryRow(y);
        // Pixels smaller than a byte must go through the index helpers; bytes is 0 for them.
        if (bpp < 8) {
            for (int32_t x = 0; x < w; ++x)
                setIndex(out, x, bpp, indexAt(in, xs[size_t(x)], bpp));
        } else {
            for (int32_t x = 0; x < w; ++x)
                std::copy_n(in + size_t(xs[size_t(x)]) * size_t(bytes), bytes,
                            out + size_t(x) * size_t(bytes));
        }
    }
    image = std::move(dst);
    return kSuccess;
}

// Weights of the source pixels that make up each target pixel: box coverage
// when reducing, linear interpolation when enlarging.
struct Taps {
    std::vector<int32_t> first;
    std::vector<int32_t> count;
    std::vector<float> weights;  // count[i] weights per target, packed
    // Start of each target's weights in the packed list, needed because the counts differ between
    // targets.
    std::vector<size_t> offset;
};

// Computes for one axis which source pixels feed each target pixel and how strongly. The weights
// of a target add up to 1, apart from rounding, so brightness is kept.
Taps makeTaps(int32_t source, int32_t target) {
    Taps t;
    t.first.resize(size_t(target));
    t.count.resize(size_t(target));
    t.offset.resize(size_t(target));
    const double scale = double(source) / double(target);
    for (int32_t i = 0; i < target; ++i) {
        t.offset[size_t(i)] = t.weights.size();
        if (scale >= 1.0) {
            // The target covers the source span from a to b. From 5 pixels to 2 the scale is 2.5:
            // target 0 covers 0 to 2.5 and takes pixels 0, 1 and 2 with weights 0.4, 0.4 and 0.2.
            double a = i * scale, b = (i + 1) * scale;
            auto lo = int32_t(std::floor(a));
            // Rounding in (i + 1) * scale may push the end slightly past the last pixel; the limit
            // keeps the index in range.
            auto hi = std::min(int32_t(std::ceil(b)), source);
            t.first[size_t(i)] = lo;
            t.count[size_t(i)] = hi - lo;
            for (int32_t s = lo; s < hi; ++s) {
                double cover = std::min<double>(b, s + 1) - std::max<double>(a, s);
                t.weights.push_back(float(cover / scale));
            }
        } else {
            // From 2 pixels to 4, target 1 has its centre at 1.5 * 0.5 - 0.5 = 0.25, so pixels 0
            // and 1 get weights 0.75 and 0.25. Target 0 falls at -0.25, both neighbours clamp to
            // pixel 0, and it gets the single weight 1.
            double centre = (i + 0.5) * scale - 0.5;
            auto lo = int32_t(std::floor(centre));
            double f = centre - lo;
            int32_t a = std::clamp(lo, 0, source - 1), b = std::clamp(lo + 1, 0, source - 1);
            t.first[size_t(i)] = a;
            t.count[size_t(i)] = b - a + 1;
            if (a == b) {
                t.weights.push_back(1.0f);
            } else {
                t.weights.push_back(float(1.0 - f));
                t.weights.push_back(float(f));
            }
        }
    }
    return t;
}

// The entries need only be grey, not in rising order, which is why resizeResample() looks levels
// up in the palette.
bool greyPaletteImage(const ImageRecord& image) {
    if (image.bitsPerPixel != 8)
        return false;
    for (int i = 0; i < image.colors; ++i) {
        const PaletteEntry& e = image.palette[size_t(i)];
        if (e.red != e.green || e.green != e.blue)
            return false;
    }
    return true;
}

// Averages one channel for grey palette images and three for true colour. The grey path writes
// levels as indices, so it relies on the palette allocateImage() sets up when given none being a
// grey ramp.
int resizeResample(ImageRecord& image, int32_t w, int32_t h) {
    const bool grey = greyPaletteImage(image);
    const int channels = grey ? 1 : 3;
    const int outBpp = grey ? 8 : image.bitsPerPixel;
    ImageRecord dst;
    dst.orientation = image.orientation;
    dst.xResolution = image.xResolution;
    dst.yResolution = image.yResolution;
    int rc = allocateImage(dst, w, h, outBpp);
    if (rc != kSuccess)
        return rc;
    Taps tx = makeTaps(image.width, w), ty = makeTaps(image.height, h);
    std::vector<uint8_t> rgb(size_t(image.width) * 3), outRgb(size_t(w) * 3);
    std::vector<float> column(size_t(image.width) * size_t(channels));
    ProgressRange progress;
    for (int32_t y = 0; y < h; ++y) {
        if (progressDue(y) && (rc = progress.step(uint64_t(y), uint64_t(h))) < 0)
            return rc;
        // The sums belong to one target row and must start from zero each time.
        std::fill(column.begin(), column.end(), 0.0f);
        for (int32_t k = 0; k < ty.count[size_t(y)]; ++k) {
            float wy = ty.weights[ty.offset[size_t(y)] + size_t(k)];
            const uint8_t* in = image.memoryRow(ty.first[size_t(y)] + k);
            if (grey) {
                for (int32_t x = 0; x < image.width; ++x)
                    column[size_t(x)] += wy * float(image.palette[in[x]].red);
            } else {
                // Rows of every true colour depth are unpacked to three bytes per pixel, so the
                // averaging needs no case for each depth.
                rowToRgb(image, in, rgb.data());
                for (size_t i = 0; i < rgb.size(); ++i)
                    column[i] += wy * float(rgb[i]);
            }
        }
        uint8_t* out = dst.memoryRow(y);
        for (int32_t x = 0; x < w; ++x) {
            float acc[3] = {0, 0, 0};
            for (int32_t k = 0; k < tx.count[size_t(x)]; ++k) {
                float wx = tx.weights[tx.offset[size_t(x)] + size_t(k)];
                size_t s = size_t(tx.first[size_t(x)] + k) * size_t(channels);
                for (int c = 0; c < channels; ++c)
                    acc[c] += wx * column[s + size_t(c)];
            }
            for (int c = 0; c < channels; ++c) {
                // Adding 0.5 rounds to the nearest level; the clamp catches sums that float
                // rounding carried past 255.
                auto v = uint8_t(std::clamp(int(acc[c] + 0.5f), 0, 255));
                if (grey)
                    out[x] = v;
                else
                    outRgb[size_t(x) * 3 + size_t(c)] = v;
            }
        }
        if (!grey)
            rgbToRow(outBpp, outRgb.data(), w, out);
    }
    image = std::move(dst);
    return kSuccess;
}

}  // namespace

// Averaging needs real colour values, and palette indices are not. Resample therefore falls back
// to nearest pixels for images of up to 8 bits, unless they are 8-bit with a grey palette.
int resizeImage(ImageRecord& image, int32_t w, int32_t h, ResizeMethod method) {
    int rc = checkSize(image, w, h);
    if (rc != kSuccess)
        return rc;
    try {
        if (method == ResizeMethod::Resample && (image.bitsPerPixel > 8 || greyPaletteImage(image)))
            return resizeResample(image, w, h);
        if (method != ResizeMethod::Normal && method != ResizeMethod::Resample)
            return kErrInvalidParameter;
        return resizeNearest(image, w, h);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

// For reducing 1-bit pages without losing thin strokes. Other depths are resized with the Normal
// method, and mode has no effect on them.
int faxResize(ImageRecord& image, int32_t w, int32_t h, int mode) {
    int rc = checkSize(image, w, h);
    if (rc != kSuccess)
        return rc;
    if (image.bitsPerPixel != 1)
        return resizeImage(image, w, h, ResizeMethod::Normal);
    try {
        ImageRecord dst;
        dst.orientation = image.orientation;
        dst.xResolution = image.xResolution;
        dst.yResolution = image.yResolution;
        rc = allocateImage(dst, w, h, 1, image.palette.data(), image.colors);
        if (rc != kSuccess)
            return rc;
        // Which index is the darker one decides what "black" means.
        const PaletteEntry& p0 = image.palette[0];
        const PaletteEntry& p1 = image.palette[1];
        const uint8_t blackIndex =
            luminance(p0.red, p0.green, p0.blue) <= luminance(p1.red, p1.green, p1.blue) ? 0 : 1;
        // Brings both palette orders to one form, in which a set bit means black: rows are flipped
        // when index 0 is the darker colour.
        const uint8_t invert = blackIndex == 1 ? 0x00 : 0xFF;
        // Bit 0 of mode keeps black across columns, bit 1 across rows. Either one matters only
        // when that axis shrinks.
        const bool keepX = (mode & 1) != 0, keepY = (mode & 2) != 0;
        const size_t lineBytes = size_t(image.bytesPerLine);
        std::vector<uint8_t> black(lineBytes);  // bit set = black, for the source rows
        ProgressRange progress;
        for (int32_t y = 0; y < h; ++y) {
            if (progressDue(y) && (rc = progress.step(uint64_t(y), uint64_t(h))) < 0)
                return rc;
            int32_t y0, y1;
            if (keepY && h < image.height) {
                // Every source row the target row touches, partly covered ones too.
                y0 = int32_t(int64_t(y) * image.height / h);
                // Rounds the end up. From 10 rows to 4, target row 0 reads rows 0 to 2 and row 1
                // reads rows 2 to 4, so row 2 counts for both. The last target ends exactly at the
                // image height.
                y1 = int32_t((int64_t(y + 1) * image.height + h - 1) / h);
            } else {
                y0 = nearestSource(y, h, image.height);
                y1 = y0 + 1;
            }
            std::fill(black.begin(), black.end(), 0);
            for (int32_t sy = y0; sy < y1; ++sy) {
                const uint8_t* in = image.memoryRow(sy);
                // Merges eight pixels at a time: a column is black if any of the rows is. Flipped
                // padding bits do no harm, as only columns inside the width are read later.
                for (size_t i = 0; i < lineBytes; ++i)
                    black[i] |= uint8_t(in[i] ^ invert);
            }
            uint8_t* out = dst.memoryRow(y);
            for (int32_t x = 0; x < w; ++x) {
                bool isBlack = false;
                if (keepX && w < image.width) {
                    int32_t x0 = int32_t(int64_t(x) * image.width / w);
                    int32_t x1 = int32_t((int64_t(x + 1) * image.width + w - 1) / w);
                    // One black pixel is enough to make the target black, so the search stops
                    // there.
                    for (int32_t sx = x0; sx < x1 && !isBlack; ++sx)
                        isBlack = indexAt(black.data(), sx, 1);
                } else {
                    isBlack = indexAt(black.data(), nearestSource(x, w, image.width), 1);
                }
                // Translates back to the image's own indices, so the copied palette still fits.
                setIndex(out, x, 1, isBlack ? blackIndex : uint8_t(1 - blackIndex));
            }
        }
        image = std::move(dst);
        return kSuccess;
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

}  // namespace pelx::imaging
