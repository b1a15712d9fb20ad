// Gamma correction: v = 255 (v / 255) ^ (1 / gamma); gamma above 1 brightens.
#include <cmath>

#include "effectbase.h"

namespace pelx::imaging {

// Since v / 255 lies in 0..1, an exponent below 1 lifts the mid-tones: gammaTimes100 = 200 gives
// 0.5 and takes 64 to 128, while 0 and 255 stay put.
int gammaCorrect(ImageRecord& image, int gammaTimes100, const RegionMask* region) {
    if (gammaTimes100 < 1 || gammaTimes100 > 499)
        return kErrInvalidParameter;
    const double exponent = 100.0 / gammaTimes100;
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v)
        t[v] = effects::clampByte(255.0 * std::pow(v / 255.0, exponent));
    return effects::applyColourMap(image, region, effects::ColourMap::same(t));
}

}  // namespace pelx::imaging
