/*
 * Converts pixel rows between their stored depth and plain R, G, B bytes, and matches colours to
 * palette indices. rowToRgb unpacks 16, 24 and 32-bit rows directly and looks other depths up in
 * the image's palette, while rgbToRow packs the direct-colour depths alone. For indexed output,
 * nearestIndex searches a palette linearly and NearestCache remembers its answers, so a repeated
 * colour can skip the search.
 */
#include "pixelops.h"

#include <limits>

namespace pelx::imaging::detail {

int paletteSize(int bpp) {
    return bpp == 1 ? 2 : bpp == 4 ? 16 : bpp == 8 ? 256 : 0;
}

void rowToRgb(const ImageRecord& image, const uint8_t* row, uint8_t* rgb) {
    const int32_t w = image.width;
    switch (image.bitsPerPixel) {
        case 16:
            for (int32_t x = 0; x < w; ++x) {
                // Low byte first, five bits per channel with red highest; bit 15 is ignored.
                unsigned v = row[x * 2] | (row[x * 2 + 1] << 8);
                unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                // Repeating the top bits in the low ones spreads 0..31 over the full 0..255: 31
                // gives 248 | 7 = 255, where a plain shift would stop at 248.
                rgb[0] = uint8_t((r << 3) | (r >> 2));
                rgb[1] = uint8_t((g << 3) | (g >> 2));
                rgb[2] = uint8_t((b << 3) | (b >> 2));
                rgb += 3;
            }
            break;
        case 24:
            for (int32_t x = 0; x < w; ++x, row += 3, rgb += 3) {
                rgb[0] = row[2];
                rgb[1] = row[1];
                rgb[2] = row[0];
            }
            break;
        case 32:
            for (int32_t x = 0; x < w; ++x, row += 4, rgb += 3) {
                rgb[0] = row[2];
                rgb[1] = row[1];
                rgb[2] = row[0];
            }
            break;
        default:
            for (int32_t x = 0; x < w; ++x, rgb += 3) {
                const PaletteEntry& e = image.palette[indexAt(row, x, image.bitsPerPixel)];
                rgb[0] = e.red;
                rgb[1] = e.green;
                rgb[2] = e.blue;
            }
    }
}

void rgbToRow(int bpp, const uint8_t* rgb, int32_t width, uint8_t* row) {
    switch (bpp) {
        case 16:
            for (int32_t x = 0; x < width; ++x, rgb += 3) {
                unsigned v = ((rgb[0] >> 3) << 10) | ((rgb[1] >> 3) << 5) | (rgb[2] >> 3);
                row[x * 2] = uint8_t(v);
                row[x * 2 + 1] = uint8_t(v >> 8);
            }
            break;
        case 24:
            for (int32_t x = 0; x < width; ++x, rgb += 3, row += 3) {
                row[0] = rgb[2];
                row[1] = rgb[1];
                row[2] = rgb[0];
            }
            break;
        case 32:
            for (int32_t x = 0; x < width; ++x, rgb += 3, row += 4) {
                row[0] = rgb[2];
                row[1] = rgb[1];
                row[2] = rgb[0];
                row[3] = 0;
            }
            break;
        // Indexed depths need a palette search, so the row is left untouched here.
        default:
            break;
    }
}

int nearestIndex(std::span<const PaletteEntry> palette, int r, int g, int b) {
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (size_t i = 0; i < palette.size(); ++i) {
        int dr = palette[i].red - r, dg = palette[i].green - g, db = palette[i].blue - b;
        int d = dr * dr + dg * dg + db * db;
        // Strictly less, so the lowest index wins a tie; an empty palette yields 0.
        if (d < bestDistance) {
            bestDistance = d;
            best = int(i);
            if (d == 0)
                break;
        }
    }
    return best;
}

// The 65536 slots match the 16-bit hash in find(). The span does not copy the entries, so the
// palette must outlive the cache and stay unchanged while it is used.
NearestCache::NearestCache(std::span<const PaletteEntry> palette)
    : palette_(palette), slots_(65536) {}

std::array<PaletteEntry, 256> fixedPalette(int bpp) {
    std::array<PaletteEntry, 256> pal{};
    if (bpp == 1) {
        // Entry 0 is already black from the value-initialisation.
        pal[1] = {255, 255, 255, 0};
    } else if (bpp == 4) {
        // The 16 standard colours, in the order of the system palette.
        static constexpr uint8_t kRgb[16][3] = {
            {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
            {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
            {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
            {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        for (int i = 0; i < 16; ++i)
            pal[size_t(i)] = {kRgb[i][2], kRgb[i][1], kRgb[i][0], 0};
    } else {
        // A 6 x 6 x 6 colour cube in steps of 51 fills entries 0 to 215, and 40 greys fill the
        // remaining 216 to 255.
        size_t i = 0;
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    pal[i++] = {uint8_t(b * 51), uint8_t(g * 51), uint8_t(r * 51), 0};
        for (int k = 1; k <= 40; ++k) {
            // Dividing by 41 keeps the greys between 6 and 248, so black and white, already in the
            // cube, are not repeated.
            auto v = uint8_t(k * 255 / 41);
            pal[i++] = {v, v, v, 0};
        }
    }
    return pal;
}

}  // namespace pelx::imaging::detail
