// Hue: every colour turns round the colour wheel by `angle` degrees.
#include "colourspace.h"
#include "effectbase.h"

namespace pelx::imaging {

int hue(ImageRecord& image, int angle, const RegionMask* region) {
    if (angle < -359 || angle > 359)
        return kErrInvalidParameter;
    return effects::applyPixelFunction(image, region, [angle](uint8_t* rgb) {
        effects::Hsl c = effects::toHsl(rgb);
        if (c.s == 0)
            return;
        c.h += angle;
        effects::fromHsl(c, rgb);
    });
}

}  // namespace pelx::imaging
