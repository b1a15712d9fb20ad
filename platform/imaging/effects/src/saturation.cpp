// Saturation: colours grow more vivid (positive) or greyer (negative, -1000
// is grey).
#include <algorithm>

#include "colourspace.h"
#include "effectbase.h"

namespace pelx::imaging {

int saturation(ImageRecord& image, int change, const RegionMask* region) {
    if (change < -1000 || change > 1000)
        return kErrInvalidParameter;
    const double factor = 1.0 + change / 1000.0;
    return effects::applyPixelFunction(image, region, [factor](uint8_t* rgb) {
        effects::Hsl c = effects::toHsl(rgb);
        c.s = std::clamp(c.s * factor, 0.0, 1.0);
        effects::fromHsl(c, rgb);
    });
}

}  // namespace pelx::imaging
