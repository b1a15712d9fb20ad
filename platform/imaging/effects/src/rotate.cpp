// Rotation by any angle: each output pixel is read back from the source,
// bilinearly for grey and true-colour pictures, the nearest pixel for
// palette pictures (whose indices cannot be mixed). Outside the source the
// fill colour shows.
#include <cmath>
#include <cstring>
#include <new>

#include "effectbase.h"
#include "pelx/imaging/convert.h"

namespace pelx::imaging {
namespace {

// Rounds a side up to whole pixels. Taking off 1e-6 first absorbs floating-point noise, so a sum a
// hair above 100 still gives 100 and not 101.
int32_t side(double v) {
    return int32_t(std::ceil(v - 1e-6));
}

}  // namespace

// Turns each output pixel's offset from the output centre back into the source, so every output
// pixel is set once and no gaps appear. The result grows in a separate record that replaces image
// only at the end, so an error return leaves image as it was.
int rotateImage(ImageRecord& image, int angleTimes100, bool enlarge, uint32_t fillRgb) {
    if (int r = effects::checkTarget(image, nullptr); r != kSuccess)
        return r;
    if (angleTimes100 < -36000 || angleTimes100 > 36000)
        return kErrInvalidParameter;
    const double a = angleTimes100 / 100.0 * M_PI / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    // The enlarged size is the box round the turned picture: 200 x 100 at 30 degrees needs 173.2 +
    // 50 = 223.2, so 224 columns. Without enlarge, corners that turn out of the old size are cut
    // off.
    const int32_t w =
        enlarge ? std::max(1, side(std::fabs(image.width * c) + std::fabs(image.height * s)))
                : image.width;
    const int32_t h =
        enlarge ? std::max(1, side(std::fabs(image.width * s) + std::fabs(image.height * c)))
                : image.height;
    if (w > kMaxImageDimension || h > kMaxImageDimension)
        return kErrInvalidImageSize;
    // Centres lie midway between the first and last pixel positions: columns 0..3 have theirs at
    // 1.5.
    const double cx = (image.width - 1) / 2.0, cy = (image.height - 1) / 2.0;
    const double ox = (w - 1) / 2.0, oy = (h - 1) / 2.0;
    const uint8_t fill[3] = {uint8_t(fillRgb >> 16), uint8_t(fillRgb >> 8), uint8_t(fillRgb)};
    try {
        ImageRecord out;
        out.orientation = image.orientation;
        out.xResolution = image.xResolution;
        out.yResolution = image.yResolution;
        const int bpp = image.bitsPerPixel;
        if (int r = allocateImage(out, w, h, bpp, image.palette.data(), image.colors);
            r != kSuccess)
            return r;
        // Grey pictures with more than 1 bit go on to the bilinear path even when they have a
        // palette. At 1 bit there is no tone between the two entries, so those take the nearest
        // pixel too.
        const bool palette = bpp <= 8 && !isGreyScale(image);
        if (palette || bpp == 1) {
            const std::span<const PaletteEntry> pal(
                image.palette.data(), std::size_t(effects::paletteEntriesInUse(image)));
            const uint8_t fillIndex = uint8_t(detail::nearestIndex(pal, fill[0], fill[1], fill[2]));
            for (int32_t y = 0; y < h; ++y) {
                uint8_t* dst = out.scanLine(y);
                for (int32_t x = 0; x < w; ++x) {
                    const double X = x - ox, Y = y - oy;
                    const long sx = std::lround(X * c + Y * s + cx),
                               sy = std::lround(-X * s + Y * c + cy);
                    const bool inside = sx >= 0 && sy >= 0 && sx < image.width && sy < image.height;
                    detail::setIndex(
                        dst, x, bpp,
                        inside ? detail::indexAt(image.scanLine(int32_t(sy)), int32_t(sx), bpp)
                               : fillIndex);
                }
            }
            image = std::move(out);
            return kSuccess;
        }
        const effects::Plane in = effects::toPlane(image);
        effects::Plane res;
        res.width = w;
        res.height = h;
        res.channels = in.channels;
        res.values.resize(std::size_t(w) * std::size_t(h) * std::size_t(in.channels));
        // A grey plane has one channel, so the fill colour is reduced to its brightness.
        const uint8_t greyFill = detail::luminance(fill[0], fill[1], fill[2]);
        for (int32_t y = 0; y < h; ++y) {
            uint8_t* dst = res.row(y);
            for (int32_t x = 0; x < w; ++x) {
                const double X = x - ox, Y = y - oy;
                const double fx = X * c + Y * s + cx, fy = -X * s + Y * c + cy;
                uint8_t* p = dst + std::size_t(x) * std::size_t(in.channels);
                // Within half a pixel of the edge the edge pixel is stretched.
                if (fx < -0.5 || fy < -0.5 || fx > image.width - 0.5 || fy > image.height - 0.5) {
                    for (int ch = 0; ch < in.channels; ++ch)
                        p[ch] = in.channels == 1 ? greyFill : fill[ch];
                    continue;
                }
                // It has to be floor and not a cast, as fx can be as low as -0.5: floor gives x0 =
                // -1 and tx = 0.5, where a cast would give 0 and a negative weight. Plane::at then
                // maps column -1, or one past the right edge, to the edge pixel.
                const double bx = std::floor(fx), by = std::floor(fy);
                const double tx = fx - bx, ty = fy - by;
                const int32_t x0 = int32_t(bx), y0 = int32_t(by);
                for (int ch = 0; ch < in.channels; ++ch) {
                    // Mixes along x on two rows, then along y between them: values 10 and 20 with
                    // tx = 0.25 give 12.5.
                    const double top = in.at(x0, y0, ch) * (1 - tx) + in.at(x0 + 1, y0, ch) * tx;
                    const double bottom =
                        in.at(x0, y0 + 1, ch) * (1 - tx) + in.at(x0 + 1, y0 + 1, ch) * tx;
                    p[ch] = effects::clampByte(top * (1 - ty) + bottom * ty);
                }
            }
        }
        if (int r = effects::fromPlane(out, res, nullptr); r != kSuccess)
            return r;
        image = std::move(out);
        return kSuccess;
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

}  // namespace pelx::imaging
