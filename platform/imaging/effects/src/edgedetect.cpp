// Edge detection: the magnitude of the 4-neighbour Laplacian of each channel.
#include <cstdlib>

#include "effectbase.h"

namespace pelx::imaging {

int edgeDetect(ImageRecord& image, const RegionMask* region) {
    // Neighbours are read from the untouched input plane, so results already written don't feed
    // into later pixels.
    return effects::applyKernel(image, region, [](const effects::Plane& in, effects::Plane& out) {
        const int ch = in.channels;
        for (int32_t y = 0; y < in.height; ++y) {
            uint8_t* row = out.row(y);
            for (int32_t x = 0; x < in.width; ++x)
                for (int c = 0; c < ch; ++c) {
                    // Flat areas give 0. A 200 with three neighbours of 200 and one of 100 gives
                    // 800 - 700 = 100; the absolute value makes both sides of an edge show, and
                    // sums beyond 255 are clamped.
                    const int l = 4 * in.at(x, y, c) - in.at(x - 1, y, c) - in.at(x + 1, y, c) -
                                  in.at(x, y - 1, c) - in.at(x, y + 1, c);
                    row[std::size_t(x) * std::size_t(ch) + std::size_t(c)] =
                        effects::clampByte(std::abs(l));
                }
        }
    });
}

}  // namespace pelx::imaging
