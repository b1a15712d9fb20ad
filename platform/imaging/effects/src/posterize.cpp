// Posterize: each channel keeps `levels` evenly spaced values.
#include <cmath>

#include "effectbase.h"

namespace pelx::imaging {

int posterize(ImageRecord& image, int levels, const RegionMask* region) {
    if (levels < 2 || levels > 64)
        return kErrInvalidParameter;
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        // Rounds to the nearest step in 0..levels - 1, which is then spread back over 0..255: with
        // 4 levels, 100 falls on step 1 and becomes 85.
        const double step = std::round(v * (levels - 1) / 255.0);
        t[v] = effects::clampByte(step * 255.0 / (levels - 1));
    }
    return effects::applyColourMap(image, region, effects::ColourMap::same(t));
}

}  // namespace pelx::imaging
