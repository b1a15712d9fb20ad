// Auto level: each colour channel's range (ignoring its darkest and brightest
// 0.5 %) is stretched to 0..255 on its own, which also takes out a colour
// cast of the paper. 1-bit pictures are left as they are.
#include "effectbase.h"

namespace pelx::imaging {

namespace {

std::array<uint8_t, 256> stretchTable(const std::array<uint64_t, 256>& histogram, uint64_t total) {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v)
        t[v] = uint8_t(v);
    int lo = 0, hi = 255;
    for (uint64_t seen = 0; lo < 255 && (seen += histogram[lo]) * 200 < total;)
        ++lo;
    for (uint64_t seen = 0; hi > 0 && (seen += histogram[hi]) * 200 < total;)
        --hi;
    if (hi <= lo)
        return t;
    for (int v = 0; v < 256; ++v)
        t[v] = effects::clampByte((v - lo) * 255.0 / (hi - lo));
    return t;
}

}  // namespace

int autoLevel(ImageRecord& image, const RegionMask* region) {
    if (int r = effects::checkTarget(image, region); r != kSuccess)
        return r;
    if (image.bitsPerPixel == 1)
        return kSuccess;
    std::array<std::array<uint64_t, 256>, 3> histogram{};
    uint64_t total = 0;
    try {
        const effects::Plane p = effects::toPlane(image);
        for (int32_t y = 0; y < p.height; ++y)
            for (int32_t x = 0; x < p.width; ++x) {
                if (region && !region->contains(x, y))
                    continue;
                const uint8_t* v = p.row(y) + std::size_t(x) * std::size_t(p.channels);
                for (int c = 0; c < 3; ++c)
                    ++histogram[c][v[p.channels == 3 ? c : 0]];
                ++total;
            }
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    if (total == 0)
        return kSuccess;
    effects::ColourMap map;
    map.red = stretchTable(histogram[0], total);
    map.green = stretchTable(histogram[1], total);
    map.blue = stretchTable(histogram[2], total);
    return effects::applyColourMap(image, region, map);
}

}  // namespace pelx::imaging
