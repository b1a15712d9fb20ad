// Mosaic: the picture as tiles of tileSize x tileSize, each its mean colour.
#include "effectbase.h"

namespace pelx::imaging {

// Each mean is taken over the whole tile even when a region is given, because the region only
// limits what is written back. A tile cut by the region's border therefore also shows colour from
// pixels outside it.
int mosaic(ImageRecord& image, int tileSize, const RegionMask* region) {
    if (tileSize < 2 || tileSize > 64)
        return kErrInvalidParameter;
    return effects::applyKernel(
        image, region, [tileSize](const effects::Plane& in, effects::Plane& out) {
            const int ch = in.channels;
            for (int32_t ty = 0; ty < in.height; ty += tileSize)
                for (int32_t tx = 0; tx < in.width; tx += tileSize) {
                    // Tiles at the right and bottom may be cut short: width 100 with tileSize 16
                    // leaves 4 columns at x = 96.
                    const int32_t w = std::min<int32_t>(tileSize, in.width - tx);
                    const int32_t h = std::min<int32_t>(tileSize, in.height - ty);
                    for (int c = 0; c < ch; ++c) {
                        uint64_t sum = 0;
                        for (int32_t y = ty; y < ty + h; ++y)
                            for (int32_t x = tx; x < tx + w; ++x)
                                sum += in.row(y)[std::size_t(x) * ch + c];
                        // Adding half the pixel count rounds to nearest: sum 10 over 4 pixels
                        // gives (10 + 2) / 4 = 3.
                        const uint8_t mean = uint8_t((sum + uint64_t(w * h) / 2) / uint64_t(w * h));
                        for (int32_t y = ty; y < ty + h; ++y)
                            for (int32_t x = tx; x < tx + w; ++x)
                                out.row(y)[std::size_t(x) * ch + c] = mean;
                    }
                }
        });
}

}  // namespace pelx::imaging
