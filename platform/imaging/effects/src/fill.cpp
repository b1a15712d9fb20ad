// Fill: every selected pixel takes one colour (the nearest palette entry on
// palette images).
#include "effectbase.h"

namespace pelx::imaging {

int fillColour(ImageRecord& image, uint8_t red, uint8_t green, uint8_t blue,
               const RegionMask* region) {
    return effects::applyKernel(image, region, [=](const effects::Plane&, effects::Plane& out) {
        out.channels = 3;
        out.values.resize(std::size_t(out.width) * std::size_t(out.height) * 3);
        for (std::size_t i = 0; i < out.values.size(); i += 3)
            out.values[i] = red, out.values[i + 1] = green, out.values[i + 2] = blue;
    });
}

}  // namespace pelx::imaging
