/*
 * Carries pixels between the image's own depth and a plane of plain bytes, so that effects need
 * not know about depths or palettes. The usual path is checkTarget, toPlane, a change to the
 * plane's values, then fromPlane, which alone applies the region. Checking comes first because the
 * two conversions don't validate sizes or masks themselves. Effects that depend on one pixel's
 * value alone can pass a ColourMap to applyColourMap instead.
 */
#include "effectbase.h"

#include <new>

#include "pelx/imaging/convert.h"

namespace pelx::imaging {

RegionMask RegionMask::rectangle(int32_t left, int32_t top, int32_t width, int32_t height) {
    RegionMask r;
    r.left = left, r.top = top, r.width = width, r.height = height;
    // A negative side gives an empty mask but stays in the record, so checkTarget later refuses
    // the region.
    r.mask.assign(std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0)), 1);
    return r;
}

}  // namespace pelx::imaging

namespace pelx::imaging::effects {

ColourMap ColourMap::identity() {
    ColourMap m;
    for (int i = 0; i < 256; ++i)
        m.red[i] = m.green[i] = m.blue[i] = uint8_t(i);
    return m;
}

ColourMap ColourMap::same(const std::array<uint8_t, 256>& table) {
    ColourMap m;
    m.red = m.green = m.blue = table;
    return m;
}

int checkTarget(const ImageRecord& image, const RegionMask* region) {
    if (!image.allocated() || image.pixels.empty())
        return kErrNoImage;
    if (!isValidDepth(image.bitsPerPixel) || image.width <= 0 || image.height <= 0)
        return kErrInvalidParameter;
    // RegionMask::contains indexes the mask by width and height without a bounds check of its own,
    // so the sizes must agree exactly. The rectangle may still reach outside the picture.
    if (region && (region->width < 0 || region->height < 0 ||
                   region->mask.size() != std::size_t(region->width) * std::size_t(region->height)))
        return kErrInvalidParameter;
    return kSuccess;
}

int paletteEntriesInUse(const ImageRecord& image) {
    const int full = 1 << image.bitsPerPixel;
    // A count of 0 or one too large for the depth means the full table: at 4 bits, 0 and 300 both
    // give 16, while 10 stays 10.
    return image.colors > 0 && image.colors <= full ? image.colors : full;
}

int applyColourMap(ImageRecord& image, const RegionMask* region, const ColourMap& map) {
    // Each channel is looked up only by its own old value, so overwriting rgb in place is fine.
    // Three equal tables keep greys grey.
    return applyPixelFunction(image, region, [&map](uint8_t* rgb) {
        rgb[0] = map.red[rgb[0]];
        rgb[1] = map.green[rgb[1]];
        rgb[2] = map.blue[rgb[2]];
    });
}

Plane toPlane(const ImageRecord& image) {
    Plane p;
    p.width = image.width;
    p.height = image.height;
    // Grey images of up to 8 bits get one channel, which saves work in the filters; everything
    // else gets three.
    p.channels = (image.bitsPerPixel <= 8 && isGreyScale(image)) ? 1 : 3;
    p.values.resize(std::size_t(p.width) * std::size_t(p.height) * std::size_t(p.channels));
    std::vector<uint8_t> rgb(std::size_t(image.width) * 3);
    for (int32_t y = 0; y < image.height; ++y) {
        detail::rowToRgb(image, image.scanLine(y), rgb.data());
        uint8_t* out = p.row(y);
        if (p.channels == 3) {
            std::copy(rgb.begin(), rgb.end(), out);
        } else {
            // Red stands for the pixel, as the three channels of a grey are equal.
            for (int32_t x = 0; x < image.width; ++x)
                out[x] = rgb[std::size_t(x) * 3];
        }
    }
    return p;
}

// The plane must have the image's width and height, since its rows are read by the image's
// coordinates.
int fromPlane(ImageRecord& image, const Plane& result, const RegionMask* region) {
    const int bpp = image.bitsPerPixel;
    const int n = paletteEntriesInUse(image);
    detail::NearestCache nearest(
        std::span<const PaletteEntry>(image.palette.data(), std::size_t(n)));
    std::vector<uint8_t> rgb(std::size_t(image.width) * 3);
    for (int32_t y = 0; y < image.height; ++y) {
        if (region && (y < region->top || y >= region->top + region->height))
            continue;
        uint8_t* row = image.scanLine(y);
        const uint8_t* src = result.row(y);
        if (bpp <= 8) {
            for (int32_t x = 0; x < image.width; ++x) {
                if (region && !region->contains(x, y))
                    continue;
                const uint8_t* v = src + std::size_t(x) * std::size_t(result.channels);
                const int r = v[0], g = result.channels == 3 ? v[1] : v[0],
                          b = result.channels == 3 ? v[2] : v[0];
                // The palette itself stays as it is; the pixel moves to the entry nearest the
                // result, so colours the palette lacks are approximated.
                detail::setIndex(row, x, bpp, uint8_t(nearest.find(r, g, b)));
            }
            continue;
        }
        // The current row is unpacked first because rgbToRow writes the whole row back: pixels
        // outside the region must carry their old colours.
        detail::rowToRgb(image, row, rgb.data());
        for (int32_t x = 0; x < image.width; ++x) {
            if (region && !region->contains(x, y))
                continue;
            const uint8_t* v = src + std::size_t(x) * std::size_t(result.channels);
            uint8_t* o = &rgb[std::size_t(x) * 3];
            o[0] = v[0];
            o[1] = result.channels == 3 ? v[1] : v[0];
            o[2] = result.channels == 3 ? v[2] : v[0];
        }
        detail::rgbToRow(bpp, rgb.data(), image.width, row);
    }
    return kSuccess;
}

}  // namespace pelx::imaging::effects
