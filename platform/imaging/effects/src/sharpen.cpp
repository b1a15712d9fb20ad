// Sharpen: adds change/1000 of the difference between a value and the mean of
// its 3 x 3 neighbourhood (twice that at +1000); a negative change moves the
// value towards the mean instead, which softens.
#include "effectbase.h"

namespace pelx::imaging {

int sharpen(ImageRecord& image, int change, const RegionMask* region) {
    if (change < -1000 || change > 1000)
        return kErrInvalidParameter;
    return effects::applyKernel(
        image, region, [change](const effects::Plane& in, effects::Plane& out) {
            const double amount = change >= 0 ? 2.0 * change / 1000.0 : change / 1000.0;
            for (int32_t y = 0; y < in.height; ++y)
                for (int32_t x = 0; x < in.width; ++x)
                    for (int c = 0; c < in.channels; ++c) {
                        int sum = 0;
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx)
                                sum += in.at(x + dx, y + dy, c);
                        const int v = in.at(x, y, c);
                        out.row(y)[std::size_t(x) * std::size_t(in.channels) + std::size_t(c)] =
                            effects::clampByte(v + (v - sum / 9.0) * amount);
                    }
        });
}

}  // namespace pelx::imaging
