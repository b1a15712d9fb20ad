// Add noise: each selected value moves by a random amount of up to
// level/1000 of the full range, in every channel or one.
#include <random>

#include "effectbase.h"

namespace pelx::imaging {

int addNoise(ImageRecord& image, int level, int channel, const RegionMask* region) {
    if (level < 0 || level > 1000 || channel < 0 || channel > 3)
        return kErrInvalidParameter;
    const int spread = level * 255 / 1000;
    return effects::applyKernel(image, region, [&](const effects::Plane& in, effects::Plane& out) {
        std::mt19937 random(20250101u);  // the same noise for the same picture
        std::uniform_int_distribution<int> d(-spread, spread);
        for (int32_t y = 0; y < in.height; ++y) {
            uint8_t* o = out.row(y);
            for (int32_t x = 0; x < in.width; ++x)
                for (int c = 0; c < in.channels; ++c) {
                    uint8_t& v = o[std::size_t(x) * std::size_t(in.channels) + std::size_t(c)];
                    if (channel == 0 || in.channels == 1 || c == channel - 1)
                        v = effects::clampByte(v + d(random));
                }
        }
    });
}

}  // namespace pelx::imaging
