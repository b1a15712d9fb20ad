// Colour separation: one 8-bit grey plane per component of the colour space.
#include <algorithm>
#include <new>

#include "colourspace.h"
#include "effectbase.h"

namespace pelx::imaging {
namespace {

// Writes the components of one pixel to v: four for space 1, three for the others. The caller must
// have checked space, because any unlisted value falls into the complement branch at the end.
void separate(int space, const uint8_t* rgb, uint8_t* v) {
    const int r = rgb[0], g = rgb[1], b = rgb[2];
    switch (space) {
        case 0:
            v[0] = uint8_t(r), v[1] = uint8_t(g), v[2] = uint8_t(b);
            break;
        case 1: {
            // Black is what the brightest channel lacks, and the other three are scaled to what is
            // left. For (200, 100, 50), k is 55 and rest 200, so the parts are 0, 25600 / 200 =
            // 128 and 38350 / 200 = 191.
            const int k = 255 - std::max({r, g, b});
            const int rest = 255 - k;  // 0 only for black
            auto part = [&](int c) {
                // Pure black has rest 0; the test avoids dividing by it and gives 0 for all three
                // parts.
                return rest ? uint8_t(((255 - c - k) * 255 + rest / 2) / rest) : 0;
            };
            v[0] = part(r), v[1] = part(g), v[2] = part(b), v[3] = uint8_t(k);
            break;
        }
        case 2: {
            const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
            const effects::Hsl hsl = effects::toHsl(rgb);
            v[0] = effects::clampByte(hsl.h * 255.0 / 360.0);
            // Saturation here is relative to the maximum, unlike the one in Hsl, so only the hue
            // is taken from toHsl. (200, 100, 50) gives (150 * 255 + 100) / 200 = 191.
            v[1] = mx ? uint8_t(((mx - mn) * 255 + mx / 2) / mx) : 0;
            v[2] = uint8_t(mx);
            break;
        }
        case 3: {
            const effects::Hsl hsl = effects::toHsl(rgb);
            v[0] = effects::clampByte(hsl.h * 255.0 / 360.0);
            // Plane order is hue, lightness, saturation, which differs from the field order of
            // Hsl.
            v[1] = effects::clampByte(hsl.l * 255.0);
            v[2] = effects::clampByte(hsl.s * 255.0);
            break;
        }
        default:
            v[0] = uint8_t(255 - r), v[1] = uint8_t(255 - g), v[2] = uint8_t(255 - b);
    }
}

}  // namespace

int colourSeparationPlanes(int space) {
    // 0 marks an unknown space, which separateColours turns into a parameter error.
    return space == 1 ? 4 : (space >= 0 && space <= 4 ? 3 : 0);
}

// planes must point to at least colourSeparationPlanes(space) records.
int separateColours(const ImageRecord& image, int space, ImageRecord* planes) {
    if (int r = effects::checkTarget(image, nullptr); r != kSuccess)
        return r;
    const int n = colourSeparationPlanes(space);
    if (n == 0 || !planes)
        return kErrInvalidParameter;
    try {
        // Built in local records, so a failed allocation returns with the caller's planes
        // untouched.
        std::vector<ImageRecord> out(static_cast<std::size_t>(n));
        for (ImageRecord& p : out) {
            p.orientation = image.orientation;
            p.xResolution = image.xResolution;
            p.yResolution = image.yResolution;
            if (int r = allocateImage(p, image.width, image.height, 8); r != kSuccess)
                return r;
        }
        std::vector<uint8_t> rgb(std::size_t(image.width) * 3);
        // v[3] is set only for space 1, the one case where n is 4 and the loop below reads it.
        uint8_t v[4];
        for (int32_t y = 0; y < image.height; ++y) {
            detail::rowToRgb(image, image.scanLine(y), rgb.data());
            for (int32_t x = 0; x < image.width; ++x) {
                separate(space, &rgb[std::size_t(x) * 3], v);
                for (int i = 0; i < n; ++i)
                    out[std::size_t(i)].scanLine(y)[x] = v[i];
            }
        }
        for (int i = 0; i < n; ++i)
            planes[i] = std::move(out[std::size_t(i)]);
        return kSuccess;
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

}  // namespace pelx::imaging
