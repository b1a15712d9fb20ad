// Emboss: the difference between the pixel ahead and the pixel behind in the
// light's direction, around middle grey, scaled by depth/100; the result is
// grey.
#include "effectbase.h"

namespace pelx::imaging {

int emboss(ImageRecord& image, int direction, int depth, const RegionMask* region) {
    if (direction < 0 || direction > 7 || depth < 0 || depth > 1000)
        return kErrInvalidParameter;
    static const int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static const int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    const int dx = kDx[direction], dy = kDy[direction];
    return effects::applyKernel(image, region, [=](const effects::Plane& in, effects::Plane& out) {
        const int ch = in.channels;
        for (int32_t y = 0; y < in.height; ++y)
            for (int32_t x = 0; x < in.width; ++x) {
                int ahead = 0, behind = 0;
                for (int c = 0; c < ch; ++c) {
                    ahead += in.at(x + dx, y + dy, c);
                    behind += in.at(x - dx, y - dy, c);
                }
                const uint8_t v =
                    effects::clampByte(128.0 + (ahead - behind) / double(ch) * depth / 100.0);
                for (int c = 0; c < ch; ++c)
                    out.row(y)[std::size_t(x) * ch + c] = v;
            }
    });
}

}  // namespace pelx::imaging
