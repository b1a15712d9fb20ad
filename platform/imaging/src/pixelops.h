#pragma once
// Pixel-level helpers shared by conversions, codecs and painting.

#include <cstdint>
#include <span>
#include <vector>

#include "pelx/imaging/imagerecord.h"

namespace pelx::imaging::detail {

inline uint8_t luminance(int r, int g, int b) {
    return uint8_t((299 * r + 587 * g + 114 * b + 500) / 1000);
}

inline uint8_t indexAt(const uint8_t* row, int32_t x, int bpp) {
    switch (bpp) {
        case 1:
            return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case 4:
            return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
        default:
            return row[x];
    }
}

inline void setIndex(uint8_t* row, int32_t x, int bpp, uint8_t value) {
    switch (bpp) {
        case 1: {
            uint8_t mask = uint8_t(0x80 >> (x & 7));
            if (value & 1)
                row[x >> 3] |= mask;
            else
                row[x >> 3] &= uint8_t(~mask);
            break;
        }
        case 4:
            if (x & 1)
                row[x >> 1] = uint8_t((row[x >> 1] & 0xF0) | (value & 0x0F));
            else
                row[x >> 1] = uint8_t((row[x >> 1] & 0x0F) | (value << 4));
            break;
        default:
            row[x] = value;
    }
}

// One row of the image as R, G, B bytes (3 x width).
void rowToRgb(const ImageRecord& image, const uint8_t* row, uint8_t* rgb);
// One row of a 16, 24 or 32-bit image from R, G, B bytes.
void rgbToRow(int bpp, const uint8_t* rgb, int32_t width, uint8_t* row);

// Index of the palette entry closest to the colour (squared distance).
int nearestIndex(std::span<const PaletteEntry> palette, int r, int g, int b);

// Nearest palette entry with a cache keyed by the exact colour, for big images.
class NearestCache {
public:
    explicit NearestCache(std::span<const PaletteEntry> palette);
    int find(int r, int g, int b) {
        const uint32_t colour = (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
        if (colour == lastColour_)
            return lastIndex_;
        Slot& slot = slots_[(colour * 2654435761u) >> 16];
        if (slot.colour != colour + 1) {
            slot.colour = colour + 1;
            slot.index = int16_t(nearestIndex(palette_, r, g, b));
        }
        lastColour_ = colour;
        lastIndex_ = slot.index;
        return slot.index;
    }

private:
    struct Slot {
        uint32_t colour = 0;  // colour + 1; 0 is empty
        int16_t index = 0;
    };
    std::span<const PaletteEntry> palette_;
    std::vector<Slot> slots_;
    uint32_t lastColour_ = 0xFFFFFFFF;
    int lastIndex_ = 0;
};

// The fixed palettes used when no palette is given.
std::array<PaletteEntry, 256> fixedPalette(int bitsPerPixel);
int paletteSize(int bitsPerPixel);

}  // namespace pelx::imaging::detail
