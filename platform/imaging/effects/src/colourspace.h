#pragma once
// Hue, saturation and lightness of a colour, for the hue and saturation effects.

#include <cstdint>

namespace pelx::imaging::effects {

struct Hsl {
    double h;  // degrees, 0..360
    double s;  // 0..1
    double l;  // 0..1
};

Hsl toHsl(const uint8_t* rgb);
void fromHsl(const Hsl& c, uint8_t* rgb);

}  // namespace pelx::imaging::effects
