#pragma once
// The imaging kit's image record: one picture in memory with its depth,
// palette, row order and resolution.
//
// Pixel layout (the same as a Windows device-independent bitmap, so that
// packed bitmaps move in and out without reshuffling):
//   1 bit   palette index, most significant bit first
//   4 bits  palette index, high nibble first
//   8 bits  palette index (grey images carry a grey palette)
//   16 bits little-endian x1r5g5b5
//   24 bits blue, green, red
//   32 bits blue, green, red, unused
// Each row is padded to a multiple of 4 bytes (bytesPerLine). Rows are stored
// in memory in the order the orientation field says; scanLine() hides it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelx::imaging {

// Palette entries are kept in the kit's order: blue, green, red, reserved.
struct PaletteEntry {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t reserved = 0;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};
static_assert(sizeof(PaletteEntry) == 4);

enum class RowOrder : int32_t {
    TopDown = 0,   // memory row 0 is the top of the picture
    BottomUp = 1,  // memory row 0 is the bottom of the picture
};

// Bit 0 of ImageRecord::flags: pixel memory is allocated.
inline constexpr uint32_t kImageAllocated = 0x0001;

// Limits that keep a lying file header from asking for gigabytes.
inline constexpr int32_t kMaxImageDimension = 65535;
inline constexpr uint64_t kMaxImageBytes = 512ull * 1024 * 1024;

struct ImageRecord {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;  // 1, 4, 8, 16, 24 or 32
    int32_t bytesPerLine = 0;
    uint32_t flags = 0;  // kImageAllocated
    RowOrder orientation = RowOrder::TopDown;
    int32_t xResolution = 0;  // dots per inch
    int32_t yResolution = 0;
    int32_t colors = 0;  // palette entries in use (0 above 8 bits per pixel)
    std::array<PaletteEntry, 256> palette{};
    std::vector<uint8_t> pixels;  // at least bytesPerLine * height bytes

    bool allocated() const { return (flags & kImageAllocated) != 0; }
    // Row in memory order.
    uint8_t* memoryRow(int32_t row) {
        return pixels.data() + std::size_t(row) * std::size_t(bytesPerLine);
    }
    const uint8_t* memoryRow(int32_t row) const {
        return pixels.data() + std::size_t(row) * std::size_t(bytesPerLine);
    }
    // Row y counted from the top of the picture, whatever the orientation.
    uint8_t* scanLine(int32_t y) {
        return memoryRow(orientation == RowOrder::TopDown ? y : height - 1 - y);
    }
    const uint8_t* scanLine(int32_t y) const {
        return memoryRow(orientation == RowOrder::TopDown ? y : height - 1 - y);
    }
};

// Bytes of one row padded to 4 bytes, in 64 bits; 0 for a bad depth.
uint64_t bytesPerLineFor(int64_t width, int bitsPerPixel);
bool isValidDepth(int bitsPerPixel);

// Allocates pixels (filled with 0) for width x height at the given depth.
// Depth 0 makes an 8-bit grey image. With palette == nullptr images of 8 bits
// or fewer get the default palette: black and white (index 0 black) for 1 bit,
// the 16 standard colours for 4 bits, a grey ramp for 8 bits. Resolution and
// orientation fields are kept. Frees what the record held before.
int allocateImage(ImageRecord& image, int32_t width, int32_t height, int bitsPerPixel,
                  const PaletteEntry* palette = nullptr, int colors = 0);
// Releases the pixels and clears the allocation flag (safe on an empty record).
void freeImage(ImageRecord& image);
// Deep copy; dst's previous pixels are freed.
int copyImage(ImageRecord& dst, const ImageRecord& src);
// Changes the height keeping the rows already there (counted from memory row
// 0); new rows are 0. Used while a scan grows its page.
int setImageHeight(ImageRecord& image, int32_t newHeight);
// Fills the whole image with a colour given as 0x00RRGGBB; palette images get
// the nearest palette entry.
int fillImage(ImageRecord& image, uint32_t rgb);

// The standard palettes used by allocateImage and the conversions.
std::array<PaletteEntry, 256> greyPalette(int bitsPerPixel);
std::array<PaletteEntry, 256> defaultPalette(int bitsPerPixel);

// Colour of pixel (x, y) from the top as 0x00RRGGBB (palette resolved).
uint32_t pixelRgb(const ImageRecord& image, int32_t x, int32_t y);

}  // namespace pelx::imaging
