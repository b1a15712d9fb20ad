/*
 * Translates format codes for the imaging kit, sets up and crops page records, judges whether a
 * page is blank, and lays an image out as a bitmap in memory. A record from allocatePage or
 * cropImage can go on to isBlank, memoryImage or savePage. Saving passes to writePageFile, which
 * comes back to kitFormat when it needs the kit's format number. The functions share no state;
 * everything travels in their arguments, and int results are kit result codes.
 */
#include "pagefile.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pagewriter.h"
#include "pelvdi03.h"
#include "pelx/imaging/fileformat.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"

namespace pelx::vdi {

using namespace pelx::imaging;

bool knownFormat(WORD f) {
    return f == VDI_FORMAT_JPEG || f == VDI_FORMAT_DCX || f == VDI_FORMAT_TIFF ||
           f == VDI_FORMAT_BMP;
}

bool multiPageFormat(WORD f) {
    return f == VDI_FORMAT_DCX || f == VDI_FORMAT_TIFF;
}

int32_t kitFormat(WORD f, int bpp) {
    switch (f) {
        case VDI_FORMAT_JPEG:
            return kFormatJpeg;
        case VDI_FORMAT_DCX:
            return kFormatDcx;
        case VDI_FORMAT_TIFF:
            // G4 codes bilevel images only, so 8- and 24-bit TIFF pages are stored with LZW
            // instead.
            return bpp == 1 ? kFormatTiffG4 : kFormatTiffLzw;
        case VDI_FORMAT_BMP:
            return kFormatBmp;
        default:
            return kFormatUnknown;
    }
}

int allocatePage(ImageRecord& image, int width, int height, int bpp, int xres, int yres) {
    std::array<PaletteEntry, 256> palette = greyPalette(8);
    int colours = 0;
    if (bpp == 1) {
        // A set bit has to mean ink: isBlank counts set bits as dark without looking at the
        // palette.
        palette[0] = PaletteEntry{255, 255, 255, 0};
        palette[1] = PaletteEntry{0, 0, 0, 0};
        colours = 2;
    } else if (bpp == 8) {
        colours = 256;
    }
    image.orientation = RowOrder::TopDown;
    // A height of 0, used when the page length is not known, still gives a record of one row.
    // 24-bit pages carry no palette.
    const int r = allocateImage(image, width, std::max(1, height), bpp,
                                colours ? palette.data() : nullptr, colours);
    image.xResolution = xres;
    image.yResolution = yres;
    return r;
}

int savePage(const PageFileSpec& spec, const ImageRecord& image, int page) {
    return writePageFile(spec, image, page);
}

int cropImage(const ImageRecord& src, const QRect& want, ImageRecord& out) {
    const QRect r = want.intersected(QRect(0, 0, src.width, src.height));
    if (r.isEmpty())
        return kErrInvalidImageSize;
    const int bpp = src.bitsPerPixel;
    // The source is still read after this allocation, so out must be a different record.
    int rc = allocateImage(out, r.width(), r.height(), bpp,
                           src.colors ? src.palette.data() : nullptr, src.colors);
    if (rc != kSuccess)
        return rc;
    out.xResolution = src.xResolution;
    out.yResolution = src.yResolution;
    for (int y = 0; y < r.height(); ++y) {
        const uint8_t* from = src.scanLine(r.top() + y);
        uint8_t* to = out.scanLine(y);
        if (bpp == 1) {
            for (int x = 0; x < r.width(); ++x) {
                const int sx = r.left() + x;
                // Bits move to the new left edge: with left 10, pixel 0 is read from byte 1, mask
                // 0x20, and goes to byte 0, mask 0x80. Only set bits are written, so the new rows
                // have to start out zeroed.
                if (from[sx >> 3] & (0x80 >> (sx & 7)))
                    to[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
            }
        } else {
            const int bytes = bpp / 8;
            std::memcpy(to, from + r.left() * bytes, static_cast<size_t>(r.width()) * bytes);
        }
    }
    return kSuccess;
}

bool isBlank(const ImageRecord& image) {
    const int64_t area = int64_t(image.width) * image.height;
    // One dark pixel in 100000 is enough to show content, with a minimum of one: 2550 x 3300 is
    // 8415000 pixels, so 84 dark ones end the search.
    const int64_t enough = std::max<int64_t>(1, area / 100000);
    int64_t dark = 0;
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row = image.scanLine(y);
        for (int x = 0; x < image.width; ++x) {
            // Colour is judged by its weakest channel, so pure yellow (255, 255, 0) is dark too.
            bool isDark;
            if (image.bitsPerPixel == 1)
                isDark = (row[x >> 3] & (0x80 >> (x & 7))) != 0;
            else if (image.bitsPerPixel == 8)
                isDark = row[x] < 200;
            else
                isDark = std::min({row[3 * x], row[3 * x + 1], row[3 * x + 2]}) < 200;
            if (isDark && ++dark >= enough)
                return false;
        }
    }
    return true;
}

bool memoryImage(const ImageRecord& image, bool withFileHeader, std::vector<uint8_t>* out) {
    std::vector<uint8_t> dib;
    // The fields read below reach up to byte 36, hence the minimum of a 40-byte header. On failure
    // the caller's vector is left alone.
    if (toPackedDib(image, dib) != kSuccess || dib.size() < 40)
        return false;
    if (!withFileHeader) {
        *out = std::move(dib);
        return true;
    }
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, dib.data() + at, 4);
        return v;
    };
    const uint32_t headerSize = u32(0);
    uint16_t bpp;
    std::memcpy(&bpp, dib.data() + 14, 2);
    const uint32_t used = u32(32);
    // A count of zero means the full table for the depth. An 8-bit image with a 40-byte header has
    // its bits at 14 + 40 + 256 * 4 = 1078, a 24-bit one at 54.
    const uint32_t colours = used ? used : (bpp <= 8 ? (1u << bpp) : 0);
    const uint32_t offset = 14 + headerSize + colours * 4;
    const uint32_t total = static_cast<uint32_t>(14 + dib.size());
    out->assign(14, 0);
    (*out)[0] = 'B';
    (*out)[1] = 'M';
    std::memcpy(out->data() + 2, &total, 4);
    std::memcpy(out->data() + 10, &offset, 4);
    out->insert(out->end(), dib.begin(), dib.end());
    return true;
}

}  // namespace pelx::vdi
