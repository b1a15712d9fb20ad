// Average: each value becomes the mean of the size x size square around it
// (edges repeat the border pixels), with running sums per row and column.
#include "effectbase.h"

namespace pelx::imaging {

int averageFilter(ImageRecord& image, int size, const RegionMask* region) {
    if (size < 2 || size > 15)
        return kErrInvalidParameter;
    return effects::applyKernel(
        image, region, [size](const effects::Plane& in, effects::Plane& out) {
            const int before = (size - 1) / 2, after = size - 1 - before;
            const int ch = in.channels;
            effects::Plane rows = in;  // horizontal pass
            for (int32_t y = 0; y < in.height; ++y)
                for (int c = 0; c < ch; ++c) {
                    int sum = 0;
                    for (int k = -before; k <= after; ++k)
                        sum += in.at(k, y, c);
                    for (int32_t x = 0; x < in.width; ++x) {
                        rows.row(y)[std::size_t(x) * ch + c] = uint8_t((sum + size / 2) / size);
                        sum += in.at(x + after + 1, y, c) - in.at(x - before, y, c);
                    }
                }
            for (int32_t x = 0; x < in.width; ++x)  // vertical pass
                for (int c = 0; c < ch; ++c) {
                    int sum = 0;
                    for (int k = -before; k <= after; ++k)
                        sum += rows.at(x, k, c);
                    for (int32_t y = 0; y < in.height; ++y) {
                        out.row(y)[std::size_t(x) * ch + c] = uint8_t((sum + size / 2) / size);
                        sum += rows.at(x, y + after + 1, c) - rows.at(x, y - before, c);
                    }
                }
        });
}

}  // namespace pelx::imaging
