/*
 * Creates, copies, resizes, fills and samples in-memory images whose rows are padded to four
 * bytes. allocateImage() sets up pixels, geometry and palette together, and the other functions
 * rely on those fields agreeing. Functions that change an image check for pixels first and return
 * a result code. Where memory has to grow, the new buffer is obtained before the record changes,
 * so running out of memory leaves the old image usable.
 */
#include "pelx/imaging/imagerecord.h"

#include <algorithm>
#include <new>

#include "pelx/imaging/kitresult.h"
#include "pixelops.h"

namespace pelx::imaging {

using detail::indexAt;

// Rounds the row up to whole 32-bit words. Ten pixels at 1 bit give (10 + 31) / 32 = 1 word, or 4
// bytes; three pixels at 24 bits give 103 / 32 = 3 words, or 12 bytes. Invalid depths and negative
// widths yield 0.
uint64_t bytesPerLineFor(int64_t width, int bitsPerPixel) {
    if (!isValidDepth(bitsPerPixel) || width < 0)
        return 0;
    return ((uint64_t(width) * uint64_t(bitsPerPixel) + 31) / 32) * 4;
}

bool isValidDepth(int bpp) {
    return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

std::array<PaletteEntry, 256> greyPalette(int bitsPerPixel) {
    std::array<PaletteEntry, 256> pal{};
    int n = detail::paletteSize(bitsPerPixel);
    for (int i = 0; i < n; ++i) {
        // Spreads the greys evenly from 0 to 255: two entries give 0 and 255, and sixteen give
        // steps of 17.
        auto v = uint8_t(n > 1 ? i * 255 / (n - 1) : 0);
        pal[size_t(i)] = {v, v, v, 0};
    }
    return pal;
}

std::array<PaletteEntry, 256> defaultPalette(int bitsPerPixel) {
    if (bitsPerPixel == 4)
        return detail::fixedPalette(4);
    return greyPalette(bitsPerPixel);
}

// A depth of 0 means 8. Sizes are checked and the zeroed buffer obtained before the old pixels are
// freed, so any error leaves the image unchanged.
int allocateImage(ImageRecord& image, int32_t width, int32_t height, int bitsPerPixel,
                  const PaletteEntry* palette, int colors) {
    if (bitsPerPixel == 0)
        bitsPerPixel = 8;
    if (!isValidDepth(bitsPerPixel))
        return kErrInvalidParameter;
    if (width < 1 || height < 1 || width > kMaxImageDimension || height > kMaxImageDimension)
        return kErrInvalidImageSize;
    uint64_t stride = bytesPerLineFor(width, bitsPerPixel);
    uint64_t total = stride * uint64_t(height);
    if (total > kMaxImageBytes)
        return kErrImageTooLarge;
    std::vector<uint8_t> pixels;
    try {
        pixels.assign(size_t(total), 0);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    freeImage(image);
    image.pixels = std::move(pixels);
    image.width = width;
    image.height = height;
    image.bitsPerPixel = bitsPerPixel;
    image.bytesPerLine = int32_t(stride);
    image.colors = detail::paletteSize(bitsPerPixel);
    image.palette = defaultPalette(bitsPerPixel);
    if (palette && bitsPerPixel <= 8) {
        // A count of 0 or less means the full table for the depth, and larger counts are cut to
        // it. Entries past the copied ones keep their default colours.
        int n = std::clamp(colors > 0 ? colors : image.colors, 1, image.colors);
        std::copy(palette, palette + n, image.palette.begin());
        image.colors = n;
    }
    image.flags |= kImageAllocated;
    return kSuccess;
}

void freeImage(ImageRecord& image) {
    // Swapping with an empty vector gives the memory back, which clear() need not do. Size, depth
    // and palette stay in the record.
    std::vector<uint8_t>().swap(image.pixels);
    image.flags &= ~kImageAllocated;
}

int copyImage(ImageRecord& dst, const ImageRecord& src) {
    if (!src.allocated())
        return kErrNoImage;
    if (&dst == &src)
        return kSuccess;
    try {
        // The copy is completed before dst is touched, so running out of memory does not damage
        // dst.
        ImageRecord copy = src;
        dst = std::move(copy);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    return kSuccess;
}

// Adds or cuts rows at the end of the buffer, in memory order. New rows are zero bytes, which
// means index 0 in a palette image.
int setImageHeight(ImageRecord& image, int32_t newHeight) {
    if (!image.allocated())
        return kErrNoImage;
    if (newHeight < 1 || newHeight > kMaxImageDimension)
        return kErrInvalidImageSize;
    uint64_t total = uint64_t(image.bytesPerLine) * uint64_t(newHeight);
    if (total > kMaxImageBytes)
        return kErrImageTooLarge;
    try {
        image.pixels.resize(size_t(total), 0);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    image.height = newHeight;
    return kSuccess;
}

// Takes 0xRRGGBB. One row is built in the image's depth and copied to every row; a palette image
// gets the nearest colour it already has, and the palette is not changed.
int fillImage(ImageRecord& image, uint32_t rgb) {
    if (!image.allocated())
        return kErrNoImage;
    int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    const int bpp = image.bitsPerPixel;
    std::vector<uint8_t> row(size_t(image.bytesPerLine), 0);
    if (bpp <= 8) {
        auto index = uint8_t(
            detail::nearestIndex(std::span(image.palette.data(), size_t(image.colors)), r, g, b));
        for (int32_t x = 0; x < image.width; ++x)
            detail::setIndex(row.data(), x, bpp, index);
    } else {
        std::vector<uint8_t> rgbRow(size_t(image.width) * 3);
        for (int32_t x = 0; x < image.width; ++x) {
            rgbRow[size_t(x) * 3] = uint8_t(r);
            rgbRow[size_t(x) * 3 + 1] = uint8_t(g);
            rgbRow[size_t(x) * 3 + 2] = uint8_t(b);
        }
        detail::rgbToRow(bpp, rgbRow.data(), image.width, row.data());
    }
    for (int32_t y = 0; y < image.height; ++y)
        std::copy(row.begin(), row.end(), image.memoryRow(y));
    return kSuccess;
}

// Returns 0xRRGGBB. Points outside the image give 0, which cannot be told from a black pixel.
uint32_t pixelRgb(const ImageRecord& image, int32_t x, int32_t y) {
    if (!image.allocated() || x < 0 || y < 0 || x >= image.width || y >= image.height)
        return 0;
    const uint8_t* row = image.scanLine(y);
    switch (image.bitsPerPixel) {
        case 16: {
            // Each 5-bit channel is widened by repeating its top bits at the bottom, so 31 becomes
            // 248 + 7 = 255 and 16 becomes 128 + 4 = 132.
            unsigned v = row[x * 2] | (row[x * 2 + 1] << 8);
            unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
            return (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) |
                   ((b << 3) | (b >> 2));
        }
        case 24:
            return (uint32_t(row[x * 3 + 2]) << 16) | (row[x * 3 + 1] << 8) | row[x * 3];
        case 32:
            return (uint32_t(row[x * 4 + 2]) << 16) | (row[x * 4 + 1] << 8) | row[x * 4];
        default: {
            const PaletteEntry& e = image.palette[indexAt(row, x, image.bitsPerPixel)];
            return (uint32_t(e.red) << 16) | (e.green << 8) | e.blue;
        }
    }
}

}  // namespace pelx::imaging
