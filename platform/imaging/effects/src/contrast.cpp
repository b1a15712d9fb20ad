// Contrast: values move away from (or towards) the middle grey. +1000 leaves
// only black and white; -1000 makes everything middle grey.
#include "effectbase.h"

namespace pelx::imaging {

int contrast(ImageRecord& image, int change, const RegionMask* region) {
    if (change < -1000 || change > 1000)
        return kErrInvalidParameter;
    const double factor = change >= 0 ? (change == 1000 ? 1e6 : 1000.0 / (1000.0 - change))
                                      : (1000.0 + change) / 1000.0;
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v)
        t[v] = effects::clampByte(127.5 + (v - 127.5) * factor);
    return effects::applyColourMap(image, region, effects::ColourMap::same(t));
}

}  // namespace pelx::imaging
