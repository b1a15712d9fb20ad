/*
 * Changes an image's colour depth: to a palette, to true colour, to black and white or to 8-bit
 * grey. The converting functions check their arguments and turn a failed allocation into
 * kErrNoMemory; a second image is then built row by row, with each source row expanded to RGB
 * first. The caller's image is replaced only by the final move, so an earlier return leaves it
 * alone. Palette dithering keeps its error rows in Diffuser, while the black-and-white path
 * carries a single luminance channel itself.
 */
#include "pelx/imaging/convert.h"

#include <algorithm>
#include <new>
#include <vector>

#include "palettebuilder.h"
#include "pelx/imaging/kitresult.h"
#include "pixelops.h"
#include "progressrange.h"

namespace pelx::imaging {

using namespace detail;

namespace {

// Makes the converted image beside the source and swaps it in at the end, so
// a failure (or an abort) leaves the caller's image as it was.
int prepareTarget(const ImageRecord& src, ImageRecord& dst, int bpp,
                  std::span<const PaletteEntry> palette) {
    // The final move replaces the whole record, so orientation and resolution have to be carried
    // over here or they would be lost.
    dst.orientation = src.orientation;
    dst.xResolution = src.xResolution;
    dst.yResolution = src.yResolution;
    int rc = allocateImage(dst, src.width, src.height, bpp,
                           palette.empty() ? nullptr : palette.data(), int(palette.size()));
    return rc;
}

// Error diffusion (Floyd-Steinberg) of RGB rows into palette indices.
class Diffuser {
public:
    // Pixel x lives in cell x + 1, three ints to a cell. The spare cell at each end takes the
    // error pushed past the row's edges, so spread() needs no edge tests.
    explicit Diffuser(int32_t width)
        : current_(size_t(width + 2) * 3, 0), next_(size_t(width + 2) * 3, 0) {}

    // rgb is modified in place to the value to quantise, then the caller
    // reports the chosen colour through spread().
    void take(int32_t x, const uint8_t* rgb, int out[3]) const {
        // Errors are stored in sixteenths and divided only here, so shares from several neighbours
        // add up before any rounding. The source row stays as it is; the corrected colour goes to
        // out.
        for (int c = 0; c < 3; ++c)
            out[c] = std::clamp(rgb[c] + current_[size_t(x + 1) * 3 + size_t(c)] / 16, 0, 255);
    }
    // Shares out the error of pixel x: 7 parts to the right, then 3, 5 and 1 to the row below at
    // left, centre and right, 16 in all. An error of 10 adds 70 to the right neighbour, which
    // take() turns into 70 / 16 = 4.
    void spread(int32_t x, const int wanted[3], const PaletteEntry& got) {
        int have[3] = {got.red, got.green, got.blue};
        for (int c = 0; c < 3; ++c) {
            int e = wanted[c] - have[c];
            current_[size_t(x + 2) * 3 + size_t(c)] += e * 7;
            next_[size_t(x) * 3 + size_t(c)] += e * 3;
            next_[size_t(x + 1) * 3 + size_t(c)] += e * 5;
            next_[size_t(x + 2) * 3 + size_t(c)] += e * 1;
        }
    }
    void nextRow() {
        // The row below becomes the current one, and the used row is cleared for reuse. Without
        // the clearing, errors from an earlier row would be added a second time.
        current_.swap(next_);
        std::fill(next_.begin(), next_.end(), 0);
    }

private:
    std::vector<int> current_;
    std::vector<int> next_;
};

// Ordered dither: the 8 x 8 Bayer matrix, 0..63.
int bayer(int32_t x, int32_t y) {
    static const uint8_t m[8][8] = {
        {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
        {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
        {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
        {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
    // Masking with 7 repeats the matrix every 8 pixels both ways.
    return m[y & 7][x & 7];
}

enum class Dither { None, Diffusion, Ordered };

// Any dither bits other than none or exactly the ordered kind select diffusion.
Dither ditherOf(uint32_t flags) {
    const uint32_t kind = flags & kConvertDitherMask;
    return kind == 0                       ? Dither::None
           : kind == kConvertOrderedDither ? Dither::Ordered
                                           : Dither::Diffusion;
}

// Maps each pixel to its nearest palette entry, after an optional dither adjustment.
int reduceToPalette(ImageRecord& image, int bpp, std::span<const PaletteEntry> palette,
                    Dither how) {
    const bool dither = how == Dither::Diffusion;
    // The ordered screen spreads each value over about one palette step.
    const int step = bpp == 1 ? 255 : bpp == 4 ? 128 : 51;
    ImageRecord dst;
    int rc = prepareTarget(image, dst, bpp, palette);
    if (rc != kSuccess)
        return rc;
    // Colours are matched against the palette stored in dst, so the indices written refer to the
    // entries the finished image carries.
    std::span<const PaletteEntry> pal(dst.palette.data(), size_t(dst.colors));
    NearestCache cache(pal);
    std::vector<uint8_t> rgb(size_t(image.width) * 3);
    Diffuser diffuser(image.width);
    ProgressRange progress;
    // Diffusion runs top to bottom of the picture, whatever the row order.
    for (int32_t y = 0; y < image.height; ++y) {
        // A negative step result ends the conversion and becomes the return value; dst is dropped
        // and the source stays untouched.
        if (progressDue(y) && (rc = progress.step(uint64_t(y), uint64_t(image.height))) < 0)
            return rc;
        rowToRgb(image, image.scanLine(y), rgb.data());
        uint8_t* out = dst.scanLine(y);
        for (int32_t x = 0; x < image.width; ++x) {
            const uint8_t* p = &rgb[size_t(x) * 3];
            int index;
            if (how == Dither::Ordered) {
                // 2 * bayer - 63 runs from -63 to 63, so the shift is centred on zero. At 8 bits
                // the step of 51 gives at most 63 * 51 / 128 = 25 either way, at 4 bits 63 and at
                // 1 bit 125.
                const int offset = (2 * bayer(x, y) - 63) * step / 128;
                index =
                    cache.find(std::clamp(p[0] + offset, 0, 255), std::clamp(p[1] + offset, 0, 255),
                               std::clamp(p[2] + offset, 0, 255));
            } else if (dither) {
                int wanted[3];
                // The order matters: take() needs the error left by the pixel before, and spread()
                // needs the entry just chosen, before x moves on.
                diffuser.take(x, p, wanted);
                index = cache.find(wanted[0], wanted[1], wanted[2]);
                diffuser.spread(x, wanted, pal[size_t(index)]);
            } else {
                index = cache.find(p[0], p[1], p[2]);
            }
            setIndex(out, x, bpp, uint8_t(index));
        }
        if (dither)
            diffuser.nextRow();
    }
    image = std::move(dst);
    return kSuccess;
}

int toTrueColour(ImageRecord& image, int bpp) {
    ImageRecord dst;
    int rc = prepareTarget(image, dst, bpp, {});
    if (rc != kSuccess)
        return rc;
    std::vector<uint8_t> rgb(size_t(image.width) * 3);
    ProgressRange progress;
    for (int32_t y = 0; y < image.height; ++y) {
        if (progressDue(y) && (rc = progress.step(uint64_t(y), uint64_t(image.height))) < 0)
            return rc;
        // Pixels convert independently here, so rows can go in memory order. That works because
        // dst has the same orientation, so equal memory rows are the same picture row.
        rowToRgb(image, image.memoryRow(y), rgb.data());
        rgbToRow(bpp, rgb.data(), image.width, dst.memoryRow(y));
    }
    image = std::move(dst);
    return kSuccess;
}

// Luminance-threshold or dithered reduction to black (index 0) and white.
int toBlackWhite(ImageRecord& image, int threshold, Dither how) {
    // The threshold counts only without dithering; both dithers ignore it.
    const bool dither = how == Dither::Diffusion;
    ImageRecord dst;
    int rc = prepareTarget(image, dst, 1, {});
    if (rc != kSuccess)
        return rc;
    std::vector<uint8_t> rgb(size_t(image.width) * 3);
    std::vector<int> err(size_t(image.width) + 2, 0), nextErr(size_t(image.width) + 2, 0);
    ProgressRange progress;
    for (int32_t y = 0; y < image.height; ++y) {
        if (progressDue(y) && (rc = progress.step(uint64_t(y), uint64_t(image.height))) < 0)
            return rc;
        rowToRgb(image, image.scanLine(y), rgb.data());
        uint8_t* out = dst.scanLine(y);
        for (int32_t x = 0; x < image.width; ++x) {
            const uint8_t* p = &rgb[size_t(x) * 3];
            int v = luminance(p[0], p[1], p[2]);
            if (dither) {
                // The same 7, 3, 5, 1 diffusion as Diffuser, on one channel. In a flat area of
                // 100, the first pixel turns black and leaves an error of 100; its right neighbour
                // becomes 100 + 700 / 16 = 143 and turns white, passing on -112.
                int wanted = std::clamp(v + err[size_t(x) + 1] / 16, 0, 255);
                int got = wanted < 128 ? 0 : 255;
                int e = wanted - got;
                err[size_t(x) + 2] += e * 7;
                nextErr[size_t(x)] += e * 3;
                nextErr[size_t(x) + 1] += e * 5;
                nextErr[size_t(x) + 2] += e;
                setIndex(out, x, 1, got ? 1 : 0);
            } else if (how == Dither::Ordered) {
                // The cell thresholds run from 2 to 254, so 0 and 1 stay black everywhere and 254
                // and 255 white. A value of 128 is black where the matrix holds 32 or more, which
                // is half the cells.
                setIndex(out, x, 1, v < bayer(x, y) * 4 + 2 ? 0 : 1);
            } else {
                setIndex(out, x, 1, v < threshold ? 0 : 1);
            }
        }
        if (dither) {
            err.swap(nextErr);
            std::fill(nextErr.begin(), nextErr.end(), 0);
        }
    }
    image = std::move(dst);
    return kSuccess;
}

}  // namespace

int convertColors(ImageRecord& image, int bpp, uint32_t flags,
                  std::span<const PaletteEntry> palette) {
    if (!image.allocated())
        return kErrNoImage;
    if (!isValidDepth(bpp))
        return kErrInvalidParameter;
    try {
        if (bpp > 8) {
            // Above 8 bits the flags and palette play no part, so an equal depth means there is
            // nothing to convert.
            if (bpp == image.bitsPerPixel)
                return kSuccess;
            return toTrueColour(image, bpp);
        }
        const Dither dither = ditherOf(flags);
        const int n = paletteSize(bpp);
        std::vector<PaletteEntry> pal;
        // A user palette wins if the optimized flag is set as well.
        if (flags & kConvertUserPalette) {
            if (palette.empty() || int(palette.size()) > 256)
                return kErrInvalidPalette;
            // A palette longer than the depth can index is cut to its first n entries; a shorter
            // one is used as it is.
            pal.assign(palette.begin(), palette.begin() + std::min<long>(long(palette.size()), n));
        } else if (flags & kConvertOptimizedPalette) {
            // An optimized palette for 1 bit is simply black and white, split by luminance rather
            // than by nearest colour.
            if (bpp == 1)
                return toBlackWhite(image, 128, dither);
            pal = optimizedPalette(image, n);
        } else {
            auto fixed = fixedPalette(bpp);
            pal.assign(fixed.begin(), fixed.begin() + n);
        }
        // Same depth, and every colour is already in the palette: nothing to do.
        if (bpp == image.bitsPerPixel && int(pal.size()) == image.colors &&
            std::equal(pal.begin(), pal.end(), image.palette.begin()))
            return kSuccess;
        return reduceToPalette(image, bpp, pal, dither);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

int convertToBlackWhite(ImageRecord& image, int threshold) {
    if (!image.allocated())
        return kErrNoImage;
    // 256 is accepted as well as 0: with luminance in 0..255, 0 makes every pixel white and 256
    // every pixel black.
    if (threshold < 0 || threshold > 256)
        return kErrInvalidParameter;
    try {
        return toBlackWhite(image, threshold, Dither::None);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

int convertToBlackWhiteDithered(ImageRecord& image) {
    if (!image.allocated())
        return kErrNoImage;
    try {
        return toBlackWhite(image, 128, Dither::Diffusion);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

int convertToGrey8(ImageRecord& image) {
    if (!image.allocated())
        return kErrNoImage;
    try {
        ImageRecord dst;
        auto grey = greyPalette(8);
        // Luminance is written straight out as the index, with no colour search, which relies on
        // entry i of this palette being grey i.
        int rc = prepareTarget(image, dst, 8, std::span(grey.data(), 256));
        if (rc != kSuccess)
            return rc;
        std::vector<uint8_t> rgb(size_t(image.width) * 3);
        ProgressRange progress;
        for (int32_t y = 0; y < image.height; ++y) {
            if (progressDue(y) && (rc = progress.step(uint64_t(y), uint64_t(image.height))) < 0)
                return rc;
            rowToRgb(image, image.memoryRow(y), rgb.data());
            uint8_t* out = dst.memoryRow(y);
            for (int32_t x = 0; x < image.width; ++x)
                out[x] =
                    luminance(rgb[size_t(x) * 3], rgb[size_t(x) * 3 + 1], rgb[size_t(x) * 3 + 2]);
        }
        image = std::move(dst);
        return kSuccess;
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

int convertTo24(ImageRecord& image) {
    return convertColors(image, 24, kConvertTrueColour);
}

// Tells whether the pixels show only greys, with red, green and blue equal. An unallocated image
// gives false.
bool isGreyScale(const ImageRecord& image) {
    if (!image.allocated())
        return false;
    auto grey = [](int r, int g, int b) { return r == g && g == b; };
    if (image.bitsPerPixel <= 8) {
        // Only the entries the pixels use count.
        std::array<bool, 256> used{};
        for (int32_t y = 0; y < image.height; ++y) {
            const uint8_t* row = image.memoryRow(y);
            for (int32_t x = 0; x < image.width; ++x)
                used[indexAt(row, x, image.bitsPerPixel)] = true;
        }
        // Reads all 256 entries whatever image.colors says, so the palette must always have that
        // many.
        for (int i = 0; i < 256; ++i) {
            const PaletteEntry& e = image.palette[size_t(i)];
            if (used[size_t(i)] && !grey(e.red, e.green, e.blue))
                return false;
        }
        return true;
    }
    // Deeper images have no palette to consult, so pixels are tested one by one up to the first
    // coloured one.
    std::vector<uint8_t> rgb(size_t(image.width) * 3);
    for (int32_t y = 0; y < image.height; ++y) {
        rowToRgb(image, image.memoryRow(y), rgb.data());
        for (int32_t x = 0; x < image.width; ++x)
            if (!grey(rgb[size_t(x) * 3], rgb[size_t(x) * 3 + 1], rgb[size_t(x) * 3 + 2]))
                return false;
    }
    return true;
}

}  // namespace pelx::imaging
