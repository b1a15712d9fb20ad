// Invert: the negative of every channel.
#include "effectbase.h"

namespace pelx::imaging {

int invertColours(ImageRecord& image, const RegionMask* region) {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v)
        t[v] = uint8_t(255 - v);
    return effects::applyColourMap(image, region, effects::ColourMap::same(t));
}

}  // namespace pelx::imaging
