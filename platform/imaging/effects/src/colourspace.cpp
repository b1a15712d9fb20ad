/*
 * Converts a colour between 8-bit RGB and hue, saturation and lightness in floating point. Both
 * directions divide the colour circle into 60-degree sectors, and a caller can change a field of
 * the Hsl between the two calls. Rounding to bytes happens only on the way back.
 */
#include "colourspace.h"

#include <algorithm>
#include <cmath>

#include "effectbase.h"

namespace pelx::imaging::effects {

Hsl toHsl(const uint8_t* rgb) {
    const double r = rgb[0] / 255.0, g = rgb[1] / 255.0, b = rgb[2] / 255.0;
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
    Hsl c{0, 0, (hi + lo) / 2};
    const double d = hi - lo;
    // Greys have no hue; returning here with h and s at 0 also avoids dividing by zero below.
    if (d <= 0)
        return c;
    c.s = c.l > 0.5 ? d / (2 - hi - lo) : d / (hi + lo);
    // Adding 6 before the modulus keeps hues below red positive: magenta (255, 0, 255) gives -1 +
    // 6 = 5, so 300 degrees.
    if (hi == r)
        c.h = 60 * std::fmod((g - b) / d + 6, 6.0);
    else if (hi == g)
        c.h = 60 * ((b - r) / d + 2);
    else
        c.h = 60 * ((r - g) / d + 4);
    return c;
}

void fromHsl(const Hsl& c, uint8_t* rgb) {
    const double chroma = (1 - std::fabs(2 * c.l - 1)) * c.s;
    // One negative turn is accepted, so h must be at least -360: -30 becomes 330, hp 5.5, the last
    // sector.
    const double hp = std::fmod(c.h < 0 ? c.h + 360 : c.h, 360.0) / 60;
    const double x = chroma * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    switch (int(hp)) {
        case 0:
            r = chroma, g = x;
            break;
        case 1:
            r = x, g = chroma;
            break;
        case 2:
            g = chroma, b = x;
            break;
        case 3:
            g = x, b = chroma;
            break;
        case 4:
            r = x, b = chroma;
            break;
        default:
            r = chroma, b = x;
            break;
    }
    // m lifts all three channels equally, so that the midpoint of the largest and smallest is the
    // lightness.
    const double m = c.l - chroma / 2;
    rgb[0] = clampByte((r + m) * 255);
    rgb[1] = clampByte((g + m) * 255);
    rgb[2] = clampByte((b + m) * 255);
}

}  // namespace pelx::imaging::effects
