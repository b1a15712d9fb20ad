// Blending one picture onto another in colour, whatever the two depths: the
// result is written back at the destination's depth.
#include <algorithm>
#include <new>

#include "effectbase.h"

namespace pelx::imaging {

// Only the overlap starting at pixel (0, 0) is blended, without scaling: a 100 x 50 source on an
// 80 x 80 destination touches columns 0..79 and rows 0..49. The work is done on a plane, and dst
// is first written by the closing fromPlane call.
int blendImages(ImageRecord& dst, const ImageRecord& src, BlendMode mode) {
    if (int r = effects::checkTarget(dst, nullptr); r != kSuccess)
        return r;
    if (int r = effects::checkTarget(src, nullptr); r != kSuccess)
        return r;
    if (mode != BlendMode::Copy && mode != BlendMode::Average && mode != BlendMode::Add)
        return kErrInvalidParameter;
    try {
        effects::Plane out = effects::toPlane(dst);
        const int32_t w = std::min(dst.width, src.width), h = std::min(dst.height, src.height);
        // Sized by the source's full width, not the overlap, since rowToRgb unpacks a whole row.
        std::vector<uint8_t> rgb(std::size_t(src.width) * 3);
        for (int32_t y = 0; y < h; ++y) {
            detail::rowToRgb(src, src.scanLine(y), rgb.data());
            uint8_t* row = out.row(y);
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t* s = &rgb[std::size_t(x) * 3];
                // A one-channel destination can't hold colour, so it blends with the source's
                // luminance instead.
                const uint8_t grey = detail::luminance(s[0], s[1], s[2]);
                for (int c = 0; c < out.channels; ++c) {
                    uint8_t& d = row[std::size_t(x) * std::size_t(out.channels) + std::size_t(c)];
                    const int v = out.channels == 1 ? grey : s[c];
                    // Average rounds halves up: 10 and 13 give 24 / 2 = 12. Add saturates: 200 +
                    // 100 ends at 255.
                    d = mode == BlendMode::Copy      ? uint8_t(v)
                        : mode == BlendMode::Average ? uint8_t((d + v + 1) / 2)
                                                     : effects::clampByte(d + v);
                }
            }
        }
        return effects::fromPlane(dst, out, nullptr);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

}  // namespace pelx::imaging
