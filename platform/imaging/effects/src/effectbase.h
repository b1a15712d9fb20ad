#pragma once
// The base every effect stands on: it brings an image of any depth to the
// kernel and the result back, inside a region or over the whole image.

#include <array>
#include <cstdint>
#include <vector>

#include "pelx/imaging/effects.h"
#include "pelx/imaging/kitresult.h"
#include "pixelops.h"

namespace pelx::imaging::effects {

// Channel values of a whole picture, row 0 at the top: 1 channel for grey
// pictures, 3 (red, green, blue) for the others.
struct Plane {
    int32_t width = 0;
    int32_t height = 0;
    int channels = 3;
    std::vector<uint8_t> values;

    uint8_t* row(int32_t y) {
        return values.data() + std::size_t(y) * std::size_t(width) * std::size_t(channels);
    }
    const uint8_t* row(int32_t y) const {
        return values.data() + std::size_t(y) * std::size_t(width) * std::size_t(channels);
    }
    // The value at (x, y), the nearest edge pixel outside the picture.
    uint8_t at(int32_t x, int32_t y, int c) const {
        x = x < 0 ? 0 : (x >= width ? width - 1 : x);
        y = y < 0 ? 0 : (y >= height ? height - 1 : y);
        return row(y)[std::size_t(x) * std::size_t(channels) + std::size_t(c)];
    }
};

// One colour map per channel, as point operations build them.
struct ColourMap {
    std::array<uint8_t, 256> red{}, green{}, blue{};
    static ColourMap identity();
    static ColourMap same(const std::array<uint8_t, 256>& table);
};

inline uint8_t clampByte(int v) {
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}
inline uint8_t clampByte(double v) {
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v + 0.5));
}

// Checks the image and the region (kErrNoImage, kErrInvalidParameter).
int checkTarget(const ImageRecord& image, const RegionMask* region);

// A colour function f(uint8_t rgb[3]) applied to every selected pixel.
// Palette images change their palette (whole image) or move selected pixels to
// the entry nearest the changed colour (region).
template <typename F>
int applyPixelFunction(ImageRecord& image, const RegionMask* region, F&& f);

int applyColourMap(ImageRecord& image, const RegionMask* region, const ColourMap& map);

// Gives the kernel the picture and writes its result back at the image's
// depth, only inside the region.
Plane toPlane(const ImageRecord& image);
int fromPlane(ImageRecord& image, const Plane& result, const RegionMask* region);

template <typename Kernel>
int applyKernel(ImageRecord& image, const RegionMask* region, Kernel&& kernel) {
    if (int r = checkTarget(image, region); r != kSuccess)
        return r;
    try {
        const Plane in = toPlane(image);
        Plane out = in;
        kernel(in, out);
        return fromPlane(image, out, region);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

// --- template definitions -------------------------------------------------

int paletteEntriesInUse(const ImageRecord& image);

template <typename F>
int applyPixelFunction(ImageRecord& image, const RegionMask* region, F&& f) {
    if (int r = checkTarget(image, region); r != kSuccess)
        return r;
    const int bpp = image.bitsPerPixel;
    if (bpp <= 8) {
        const int n = paletteEntriesInUse(image);
        std::array<PaletteEntry, 256> changed = image.palette;
        for (int i = 0; i < n; ++i) {
            uint8_t rgb[3] = {changed[i].red, changed[i].green, changed[i].blue};
            f(rgb);
            changed[i].red = rgb[0], changed[i].green = rgb[1], changed[i].blue = rgb[2];
        }
        if (!region) {
            image.palette = changed;
            return kSuccess;
        }
        std::array<uint8_t, 256> remap{};
        const std::span<const PaletteEntry> palette(image.palette.data(), std::size_t(n));
        for (int i = 0; i < n; ++i)
            remap[i] = uint8_t(
                detail::nearestIndex(palette, changed[i].red, changed[i].green, changed[i].blue));
        for (int32_t y = 0; y < image.height; ++y) {
            uint8_t* row = image.scanLine(y);
            for (int32_t x = 0; x < image.width; ++x)
                if (region->contains(x, y))
                    detail::setIndex(row, x, bpp, remap[detail::indexAt(row, x, bpp)]);
        }
        return kSuccess;
    }
    std::vector<uint8_t> rgb(std::size_t(image.width) * 3);
    for (int32_t y = 0; y < image.height; ++y) {
        if (region && (y < region->top || y >= region->top + region->height))
            continue;
        uint8_t* row = image.scanLine(y);
        detail::rowToRgb(image, row, rgb.data());
        for (int32_t x = 0; x < image.width; ++x)
            if (!region || region->contains(x, y))
                f(&rgb[std::size_t(x) * 3]);
        detail::rgbToRow(bpp, rgb.data(), image.width, row);
    }
    return kSuccess;
}

}  // namespace pelx::imaging::effects
