/*
 * Builds a page image from scanner rows that arrive one at a time, before the page length is
 * known. A ScanTarget carries the image, the row count and the growth step from startScanPage
 * through repeated appendScanRow calls to finishScanPage, which trims the height. Two helpers
 * stand apart from that path: a check on scan parameters and a sign change in bitmap file headers.
 */
#include "pelx/viewer/scanrows.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "pelx/imaging/kitresult.h"

namespace pelx::viewer {

using namespace pelx::imaging;

// Derives the first allocation from the row width alone: 1728 gives d = 200, 2400 initial rows (if
// the cap allows) and a growth step of 500. Limiting the width to 1 << 20 keeps the product with
// 100 inside 32 bits.
FirstRowGeometry firstRowGeometry(uint32_t rowWidth) {
    FirstRowGeometry g;
    // Narrow rows would give d = 0: a page of no rows that never grows.
    g.d = std::max<int32_t>(1, int32_t(std::min<uint32_t>(rowWidth, 1u << 20) * 100 / 864));
    g.initialRows = std::min<int32_t>(12 * g.d, kMaxImageDimension);
    g.growthStep = std::max<int32_t>(1, g.d * 5 / 2);
    return g;
}

int startScanPage(ScanTarget& target, const ScanRow& row, int32_t xResolution) {
    const FirstRowGeometry g = firstRowGeometry(row.width);
    ImageRecord& image = *target.image;
    target.rows = 0;
    target.growthStep = g.growthStep;
    const int bits = int(row.bitsPerPixel);
    // Rows arrive from the top and the page grows downwards in memory.
    image.orientation = RowOrder::TopDown;
    int r = kSuccess;
    if (bits == 1) {
        const PaletteEntry bw[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
        r = allocateImage(image, int32_t(row.width), g.initialRows, 1, bw, 2);
    } else if (bits == 8) {
        // Depth 0: the kit makes an 8-bit grey page.
        r = allocateImage(image, int32_t(row.width), g.initialRows, 0);
    } else {
        r = allocateImage(image, int32_t(row.width), g.initialRows, bits);
    }
    if (r != kSuccess)
        return r;
    image.xResolution = xResolution;
    image.yResolution = g.d;
    return kSuccess;
}

int appendScanRow(ScanTarget& target, const ScanRow& row, bool* grew) {
    ImageRecord& image = *target.image;
    if (grew)
        *grew = false;
    if (!image.allocated() || target.rows < 0)
        return kErrNoImage;
    if (target.rows >= image.height) {
        // The sum is formed in 64 bits so that it cannot overflow before the cap applies.
        const int32_t want = std::min<int64_t>(
            int64_t(image.height) + std::max(1, target.growthStep), kMaxImageDimension);
        if (want <= image.height)
            return kErrImageTooLarge;
        if (const int r = setImageHeight(image, want); r != kSuccess)
            return r;
        if (grew)
            *grew = true;
    }
    // Copies no more than one image line; a row without data still takes its place in the count.
    const uint32_t n = std::min<uint32_t>(row.length, uint32_t(image.bytesPerLine));
    if (row.data && n)
        std::memcpy(image.memoryRow(target.rows), row.data, n);
    ++target.rows;
    return kSuccess;
}

int finishScanPage(ScanTarget& target) {
    ImageRecord& image = *target.image;
    if (!image.allocated())
        return kErrNoImage;
    // A page that received no rows keeps a height of one.
    const int32_t rows = std::clamp(target.rows, 1, image.height);
    // Resizes only when less than half the height is used: of 2400 rows, 1000 filled ones cause a
    // resize, while 1200 merely lower the height field.
    if (int64_t(rows) * 2 < image.height)
        return setImageHeight(image, rows);
    image.height = rows;
    return kSuccess;
}

bool acceptScanParameters(uintptr_t sender, uintptr_t launcher, uintptr_t dataId, uint32_t bytes) {
    // The zero test comes first because a zero sender would otherwise equal a zero launcher.
    return launcher != 0 && sender == launcher && dataId == 1 && bytes == 40;
}

// Returns the height as it was read, so -100 comes back as -100 even after 100 was written. A
// failed open, read or write gives 0, and a file without the BM mark gives 1.
int32_t fixBitmapHeader(const std::string& path, bool write) {
    std::fstream f(path, std::ios::binary | std::ios::in | (write ? std::ios::out : std::ios::in));
    if (!f)
        return 0;
    unsigned char h[54];
    if (!f.read(reinterpret_cast<char*>(h), sizeof h))
        return 0;
    if (h[0] != 'B' || h[1] != 'M')
        return 1;
    const int32_t height = int32_t(uint32_t(h[22]) | uint32_t(h[23]) << 8 | uint32_t(h[24]) << 16 |
                                   uint32_t(h[25]) << 24);
    // INT32_MIN has no positive counterpart in 32 bits, so it is left unchanged.
    if (height < 0 && write && height != INT32_MIN) {
        const uint32_t up = uint32_t(-height);
        const char bytes[4] = {char(up), char(up >> 8), char(up >> 16), char(up >> 24)};
        // Besides choosing the offset, the seek is required between reading and writing on one
        // file stream.
        f.seekp(22);
        f.write(bytes, 4);
        f.flush();
        if (!f)
            return 0;
    }
    return height;
}

}  // namespace pelx::viewer
