/*
 * Shrinks a 1-bit page to 8-bit grey by averaging square blocks of pixels. reductionFactor gives
 * the block side, and reduceToGrey counts the set bits of each block and mixes black and white by
 * that count. Pages of another depth, unallocated or empty pages, and a factor below 1 return the
 * image as constructed.
 */
#include "pelx/viewer/greyreduction.h"

#include <algorithm>
#include <bit>

namespace pelx::viewer {

int reductionFactor(int sourceSize, int targetSize) {
    if (targetSize <= 0 || sourceSize <= targetSize)
        return 1;
    // Rounded down, so the reduced side does not fall below the target: 1700 to 600 gives 2, hence
    // 850.
    return sourceSize / targetSize;
}

GreyImage reduceToGrey(const pelx::imaging::ImageRecord& page, int factor) {
    GreyImage out;
    if (page.bitsPerPixel != 1 || !page.allocated() || factor < 1 || page.width <= 0 ||
        page.height <= 0)
        return out;
    // Which index is light follows the palette (fax files may have 0 white).
    auto level = [&](int i) {
        const auto& e = page.palette[static_cast<size_t>(i)];
        return int(e.red) * 30 + int(e.green) * 59 + int(e.blue) * 11;
    };
    // The levels are only compared, so the weights need no division by 100. Equal levels make
    // index 1 the light one.
    const uint8_t light0 = level(0) > level(1) ? 255 : 0;
    const uint8_t light1 = 255 - light0;
    // Rounded up, so leftover pixels get a smaller block: width 10 by 4 gives 3 columns, the last
    // 2 pixels wide.
    out.width = (page.width + factor - 1) / factor;
    out.height = (page.height + factor - 1) / factor;
    out.pixels.assign(size_t(out.width) * size_t(out.height), 0);
    // Ones counted per output column; the block's column of every pixel
    // looked up once, not divided for each pixel.
    std::vector<uint32_t> ones(size_t(out.width));
    std::vector<uint16_t> column(size_t(page.width));
    for (int x = 0; x < page.width; ++x)
        column[size_t(x)] = static_cast<uint16_t>(x / factor);
    const int fullBytes = page.width / 8;
    for (int oy = 0; oy < out.height; ++oy) {
        std::fill(ones.begin(), ones.end(), 0);
        const int y0 = oy * factor, y1 = std::min(page.height, (oy + 1) * factor);
        for (int y = y0; y < y1; ++y) {
            const uint8_t* row = page.scanLine(y);
            for (int b = 0; b < fullBytes; ++b) {
                const uint8_t bits = row[b];
                if (!bits)
                    continue;  // most of a page is one colour
                const uint16_t* col = column.data() + b * 8;
                // Columns never decrease along a row, so when the byte's first and last pixel
                // share a block, all eight do.
                if (col[0] == col[7]) {
                    ones[col[0]] += static_cast<uint32_t>(std::popcount(bits));
                    continue;
                }
                for (int k = 0; k < 8; ++k)
                    ones[col[k]] += (bits >> (7 - k)) & 1;
            }
            for (int x = fullBytes * 8; x < page.width; ++x)
                ones[column[size_t(x)]] += (row[x >> 3] >> (7 - (x & 7))) & 1;
        }
        uint8_t* dst = out.pixels.data() + size_t(oy) * size_t(out.width);
        const uint32_t rows = uint32_t(y1 - y0);
        for (int ox = 0; ox < out.width; ++ox) {
            const uint32_t cols = uint32_t(std::min(page.width, (ox + 1) * factor) - ox * factor);
            const uint32_t n = rows * cols, set = ones[size_t(ox)];
            // With 4 of 16 bits set and index 0 light: (4 * 0 + 12 * 255) / 16 = 191.
            dst[ox] = static_cast<uint8_t>((set * light1 + (n - set) * light0) / n);
        }
    }
    return out;
}

}  // namespace pelx::viewer
