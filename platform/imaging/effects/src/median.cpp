// Median: each value becomes the median of the size x size square around it,
// kept in a running histogram along the row so a step costs one column.
#include "effectbase.h"

namespace pelx::imaging {

int medianFilter(ImageRecord& image, int size, const RegionMask* region) {
    if (size < 2 || size > 15)
        return kErrInvalidParameter;
    return effects::applyKernel(
        image, region, [size](const effects::Plane& in, effects::Plane& out) {
            const int before = (size - 1) / 2, after = size - 1 - before;
            const int half = (size * size) / 2;
            for (int c = 0; c < in.channels; ++c)
                for (int32_t y = 0; y < in.height; ++y) {
                    int histogram[256] = {};
                    for (int dx = -before; dx <= after; ++dx)
                        for (int dy = -before; dy <= after; ++dy)
                            ++histogram[in.at(dx, y + dy, c)];
                    for (int32_t x = 0; x < in.width; ++x) {
                        int v = 0;
                        for (int seen = 0; (seen += histogram[v]) <= half;)
                            ++v;
                        out.row(y)[std::size_t(x) * std::size_t(in.channels) + std::size_t(c)] =
                            uint8_t(v);
                        for (int dy = -before; dy <= after; ++dy) {
                            --histogram[in.at(x - before, y + dy, c)];
                            ++histogram[in.at(x + after + 1, y + dy, c)];
                        }
                    }
                }
        });
}

}  // namespace pelx::imaging
