// Brightness: every channel moves by change/1000 of the full range.
#include "effectbase.h"

namespace pelx::imaging {

int brightness(ImageRecord& image, int change, const RegionMask* region) {
    if (change < -1000 || change > 1000)
        return kErrInvalidParameter;
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v)
        t[v] = effects::clampByte(v + change * 255.0 / 1000.0);
    return effects::applyColourMap(image, region, effects::ColourMap::same(t));
}

}  // namespace pelx::imaging
