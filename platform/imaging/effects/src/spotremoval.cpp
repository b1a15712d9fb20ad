// Despeckle: a pixel unlike at least 7 of its 8 neighbours (a speck of dust on
// a fax page, or a pinhole in a line) takes the value most of them share.
#include "effectbase.h"

namespace pelx::imaging {

// Compares within the untouched input and writes to the output, so a replaced pixel never sways
// the test of the next one. Pixels that pass keep their value because the output starts as a copy.
int despeckle(ImageRecord& image, const RegionMask* region) {
    return effects::applyKernel(image, region, [](const effects::Plane& in, effects::Plane& out) {
        const int ch = in.channels;
        for (int32_t y = 0; y < in.height; ++y)
            for (int32_t x = 0; x < in.width; ++x) {
                const uint8_t* centre = in.row(y) + std::size_t(x) * ch;
                int unlike = 0, sum[3] = {};
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if ((dx == 0 && dy == 0) || x + dx < 0 || y + dy < 0 ||
                            x + dx >= in.width || y + dy >= in.height)
                            continue;
                        bool differs = false;
                        for (int c = 0; c < ch; ++c) {
                            const int v = in.row(y + dy)[std::size_t(x + dx) * ch + c];
                            sum[c] += v;
                            // One channel more than 64 away is enough, and the neighbour still
                            // counts once.
                            differs |= (v > centre[c] ? v - centre[c] : centre[c] - v) > 64;
                        }
                        unlike += differs;
                    }
                // Counts the neighbours inside the picture: 8 in the middle, 5 on an edge, 3 in a
                // corner.
                int neighbours = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        neighbours += !(dx == 0 && dy == 0) && x + dx >= 0 && y + dy >= 0 &&
                                      x + dx < in.width && y + dy < in.height;
                // One neighbour may be alike: 7 of 8, 4 of 5 or 2 of 3 must differ. Pictures one
                // pixel wide or high never reach 3 neighbours and stay unchanged. The new value is
                // the rounded mean: seven neighbours at 255 and one at 0 give 223.
                if (neighbours >= 3 && unlike >= neighbours - 1)
                    for (int c = 0; c < ch; ++c)
                        out.row(y)[std::size_t(x) * ch + c] =
                            uint8_t((sum[c] + neighbours / 2) / neighbours);
            }
    });
}

}  // namespace pelx::imaging
