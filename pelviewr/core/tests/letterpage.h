#pragma once
// Small test pages drawn from rows of letters ('.' white, '#' black, 'r'
// red, 'g' green, 'b' blue), each letter a block of `scale` pixels, and read
// back the same way ('?' for any other colour).

#include <string>
#include <vector>

#include "pelx/imaging/convert.h"
#include "pelx/imaging/imagerecord.h"
#include "pelx/imaging/kitresult.h"

namespace pelx::testing {

inline uint32_t letterColour(char c) {
    switch (c) {
        case '#':
            return 0x000000;
        case 'r':
            return 0xFF0000;
        case 'g':
            return 0x00FF00;
        case 'b':
            return 0x0000FF;
        default:
            return 0xFFFFFF;
    }
}

// At 100 dots per inch across and down unless the caller changes them; depths
// other than 24 are converted (1 bit by threshold, 8 bits to grey).
inline pelx::imaging::ImageRecord letterPage(
    const std::vector<std::string>& rows, int scale = 1, int bpp = 24,
    pelx::imaging::RowOrder order = pelx::imaging::RowOrder::TopDown) {
    using namespace pelx::imaging;
    ImageRecord image;
    image.orientation = order;
    allocateImage(image, int(rows[0].size()) * scale, int(rows.size()) * scale, 24);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint32_t c = letterColour(rows[std::size_t(y / scale)][std::size_t(x / scale)]);
            uint8_t* p = image.scanLine(y) + 3 * x;
            p[0] = c & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = (c >> 16) & 0xFF;
        }
    image.xResolution = image.yResolution = 100;
    if (bpp == 1)
        convertToBlackWhite(image);
    else if (bpp == 8)
        convertToGrey8(image);
    else if (bpp != 24)
        convertColors(image, bpp, 0);
    return image;
}

inline std::vector<std::string> lettersOf(const pelx::imaging::ImageRecord& image, int scale = 1) {
    std::vector<std::string> rows;
    for (int y = 0; y < image.height; y += scale) {
        std::string row;
        for (int x = 0; x < image.width; x += scale) {
            const uint32_t c = pelx::imaging::pixelRgb(image, x, y);
            row += c == 0xFFFFFF   ? '.'
                   : c == 0        ? '#'
                   : c == 0xFF0000 ? 'r'
                   : c == 0xFF00   ? 'g'
                   : c == 0xFF     ? 'b'
                                   : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace pelx::testing
