// Histogram contrast: the brightness range the picture uses (ignoring the
// darkest and brightest 0.5 %) is stretched towards 0..255 by change/1000;
// a negative change squeezes it towards the middle instead.
#include "effectbase.h"

namespace pelx::imaging {

// Measures brightness over the selected pixels first, then turns the range found into one table
// used alike for red, green and blue. The picture changes only in that last step.
int histogramContrast(ImageRecord& image, int change, const RegionMask* region) {
    if (change < -1000 || change > 1000)
        return kErrInvalidParameter;
    if (int r = effects::checkTarget(image, region); r != kSuccess)
        return r;
    std::array<uint64_t, 256> histogram{};
    uint64_t total = 0;
    {
        const effects::Plane p = effects::toPlane(image);
        for (int32_t y = 0; y < p.height; ++y)
            for (int32_t x = 0; x < p.width; ++x) {
                if (region && !region->contains(x, y))
                    continue;
                const uint8_t* v = p.row(y) + std::size_t(x) * std::size_t(p.channels);
                ++histogram[p.channels == 3 ? detail::luminance(v[0], v[1], v[2]) : v[0]];
                ++total;
            }
    }
    if (total == 0)
        return kSuccess;
    int lo = 0, hi = 255;
    // Multiplying by 200 tests for 0.5 % in whole numbers: with 10000 pixels, lo stops at the
    // first level where 50 have been counted.
    for (uint64_t seen = 0; lo < 255 && (seen += histogram[lo]) * 200 < total;)
        ++lo;
    for (uint64_t seen = 0; hi > 0 && (seen += histogram[hi]) * 200 < total;)
        --hi;
    // A single tone ends with lo == hi, and the stretch below would divide by zero.
    if (hi <= lo)
        return kSuccess;
    const double amount = change / 1000.0;
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        const double stretched = (v - lo) * 255.0 / (hi - lo);
        // A negative change ignores lo and hi and halves the distance from 127.5: at -1000, 0
        // becomes 64 and 255 becomes 191.
        const double target = amount >= 0 ? stretched : 127.5 + (v - 127.5) * 0.5;
        t[v] = effects::clampByte(v + (target - v) * (amount >= 0 ? amount : -amount));
    }
    return effects::applyColourMap(image, region, effects::ColourMap::same(t));
}

}  // namespace pelx::imaging
