// Intensity detect: pixels whose brightness lies in low..high turn white, the
// others black, so a band of tones can be picked out.
#include "effectbase.h"

namespace pelx::imaging {

int intensityDetect(ImageRecord& image, int low, int high, const RegionMask* region) {
    if (low < 0 || high > 255 || low > high)
        return kErrInvalidParameter;
    return effects::applyPixelFunction(image, region, [low, high](uint8_t* rgb) {
        const int l = detail::luminance(rgb[0], rgb[1], rgb[2]);
        rgb[0] = rgb[1] = rgb[2] = (l >= low && l <= high) ? 255 : 0;
    });
}

}  // namespace pelx::imaging
