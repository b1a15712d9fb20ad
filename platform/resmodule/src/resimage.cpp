/*
 * Turns the stored bytes of bitmaps, icons and cursors into Qt objects. Bitmaps get a BMP file
 * header built in memory before Qt decodes them, while icons and cursors go to the PNG reader as
 * they are. Qt holds its own decoded pixels, so the results don't depend on the module staying
 * loaded.
 */
#include "pelx/resimage.h"

#include <QPixmap>
#include <vector>

namespace pelx::res {
namespace {

// A DIB resource has no file header: put one in front so Qt's BMP reader
// takes it.
QImage imageOfDib(std::span<const BYTE> dib) {
    if (dib.size() < 40)
        return {};
    auto u32 = [&](size_t at) {
        return uint32_t(dib[at]) | uint32_t(dib[at + 1]) << 8 | uint32_t(dib[at + 2]) << 16 |
               uint32_t(dib[at + 3]) << 24;
    };
    const uint32_t headerSize = u32(0);
    if (headerSize < 40 || headerSize > dib.size())
        return {};
    const unsigned bits = dib[14] | dib[15] << 8;
    uint32_t colours = u32(32);
    // A zero colour count means a full table for the depth: 8 bits give 256 entries.
    if (colours == 0 && bits <= 8)
        colours = 1u << bits;
    // A 40-byte header is followed by three 4-byte masks; longer headers hold the masks inside.
    uint32_t masks = (u32(16) == 3 && headerSize == 40) ? 12 : 0;  // BI_BITFIELDS
    // Where the pixels start: a 40-byte header with 256 colours gives 14 + 40 + 1024 = 1078.
    const uint64_t bitsOffset = 14ull + headerSize + masks + uint64_t{colours} * 4;
    const uint64_t fileSize = 14ull + dib.size();
    if (bitsOffset > fileSize)
        return {};
    std::vector<uchar> file(14);
    file[0] = 'B';
    file[1] = 'M';
    // Both numbers are stored low byte first; the reserved bytes 6 to 9 stay zero.
    for (int i = 0; i < 4; ++i) {
        file[2 + i] = static_cast<uchar>(fileSize >> (8 * i));
        file[10 + i] = static_cast<uchar>(bitsOffset >> (8 * i));
    }
    file.insert(file.end(), dib.begin(), dib.end());
    QImage img;
    img.loadFromData(file.data(), static_cast<int>(file.size()), "BMP");
    return img;
}

}  // namespace

QImage loadBitmap(HINSTANCE module, UINT id) {
    return imageOfDib(loadBitmapBits(module, id));
}

QImage loadBitmap(HINSTANCE module, const std::string& name) {
    return imageOfDib(findResource(module, PELX_RT_BITMAP, name));
}

QIcon loadIcon(HINSTANCE module, UINT id) {
    const auto data = loadIconData(module, id);
    QImage img;
    if (data.empty() || !img.loadFromData(data.data(), static_cast<int>(data.size()), "PNG"))
        return {};
    return QIcon(QPixmap::fromImage(img));
}

QCursor loadCursor(HINSTANCE module, UINT id) {
    const auto c = loadCursorData(module, id);
    QImage img;
    if (!c || !img.loadFromData(c->image.data(), static_cast<int>(c->image.size()), "PNG"))
        return QCursor(Qt::ArrowCursor);
    return QCursor(QPixmap::fromImage(img), c->hotX, c->hotY);
}

}  // namespace pelx::res
