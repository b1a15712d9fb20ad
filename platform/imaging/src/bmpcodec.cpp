// Windows and OS/2 bitmaps: 14-byte file header, then an info header of 12
// (OS/2 1.x), 16-64 (OS/2 2.x) or 40/52/56/108/124 bytes (Windows), a colour
// table, and rows padded to 4 bytes, bottom-up unless the height is negative.

#include <algorithm>
#include <bit>
#include <new>

#include "bytes.h"
#include "codecs.h"
#include "formatregistry.h"
#include "pelx/imaging/kitresult.h"
#include "pixelops.h"

namespace pelx::imaging::detail {
namespace {

constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;

// What parseInfoHeader learns about a bitmap, in one form for all header kinds. Width and height
// are 64-bit so that negating a height or multiplying the two does not overflow.
struct BmpHeader {
    uint32_t headerSize = 0;
    int64_t width = 0;
    int64_t height = 0;  // absolute
    bool topDown = false;
    int bpp = 0;
    uint32_t compression = kBiRgb;
    // As the file gives it, where 0 means a full table; colors below is the real number of
    // entries.
    uint32_t colorsUsed = 0;
    int paletteEntrySize = 4;
    size_t paletteOffset = 0;  // from the start of the info header's buffer
    // Red, green, blue. They stay zero for palette images.
    uint32_t masks[3] = {0, 0, 0};
    int32_t xDpi = 0, yDpi = 0;
    int colors = 0;
};

// Parses the info header at `at`; the colour table follows it (after the
// bit masks of a 40-byte header with bit fields).
int parseInfoHeader(Bytes bytes, size_t at, BmpHeader& h) {
    ByteReader r(bytes, at);
    h.headerSize = r.u32();
    if (!r.ok())
        return kErrFileCorrupt;
    // The oldest header has unsigned 16-bit sizes, three-byte colour entries and no compression or
    // resolution.
    if (h.headerSize == 12) {
        h.width = r.u16();
        h.height = r.u16();
        r.u16();  // planes
        h.bpp = r.u16();
        h.paletteEntrySize = 3;
    } else if (h.headerSize >= 16 && h.headerSize <= 124) {
        // The size field itself is already read, hence the 4. After this check the fields below
        // lie inside the buffer.
        if (!r.has(h.headerSize - 4))
            return kErrFileCorrupt;
        const bool windows = h.headerSize == 40 || h.headerSize == 52 || h.headerSize == 56 ||
                             h.headerSize == 108 || h.headerSize == 124;
        // Sizes up to 64 that are not Windows ones are taken as OS/2 2.x headers, which may be cut
        // short. Above 64 only 108 and 124 are known.
        if (!windows && h.headerSize > 64)
            return kErrFileCorrupt;
        h.width = r.s32();
        int32_t height = r.s32();
        r.u16();  // planes
        h.bpp = r.u16();
        // A short header leaves out its last fields, and each one left out keeps its default. A
        // 16-byte header ends after the depth, so it is uncompressed with no resolution.
        if (h.headerSize >= 20)
            h.compression = r.u32();
        if (h.headerSize >= 24)
            r.u32();  // image size
        if (h.headerSize >= 28)
            h.xDpi = dpiFromPixelsPerMetre(r.s32());
        if (h.headerSize >= 32)
            h.yDpi = dpiFromPixelsPerMetre(r.s32());
        if (h.headerSize >= 36)
            h.colorsUsed = r.u32();
        // Has to come before the masks are read: the same number 3 means bit fields in a Windows
        // header.
        if (!windows && (h.compression == 3 || h.compression == 4))
            return kErrUnsupportedCompression;  // OS/2 Huffman and RLE24
        if (height == INT32_MIN)
            return kErrFileCorrupt;
        h.topDown = height < 0;
        h.height = height < 0 ? -int64_t(height) : height;
        // The masks lie 40 bytes after the start of the header in either layout, inside a longer
        // header or right behind a 40-byte one. Only in a short header can they run past what was
        // checked above. A fourth mask, for alpha, is not read.
        if (h.compression == kBiBitfields || h.compression == kBiAlphaBitfields) {
            ByteReader m(bytes, at + 40);
            if (h.headerSize < 52 && !m.has(12))
                return kErrFileCorrupt;
            for (auto& mask : h.masks)
                mask = m.u32();
        }
    } else {
        return kErrFileCorrupt;
    }
    if (!r.ok())
        return kErrFileCorrupt;
    // Counted from the start of the buffer, so in a BMP file the 14 bytes before the info header
    // are included. With a 40-byte header and three masks the table starts at 14 + 40 + 12 = 66; a
    // fourth mask makes it 70. Longer headers already contain the masks.
    h.paletteOffset = at + h.headerSize;
    if (h.headerSize == 40 && h.compression == kBiBitfields)
        h.paletteOffset += 12;
    if (h.headerSize == 40 && h.compression == kBiAlphaBitfields)
        h.paletteOffset += 16;

    if (h.width < 1 || h.height < 1)
        return kErrInvalidImageSize;
    if (h.width > kMaxImageDimension || h.height > kMaxImageDimension)
        return kErrImageTooLarge;
    if (!isValidDepth(h.bpp))
        return kErrUnsupportedDepth;
    switch (h.compression) {
        case kBiRgb:
            break;
        case kBiRle8:
            // RLE8 holds 8-bit indexes and RLE4 4-bit ones, and both are stored bottom-up, the
            // order decodeRle counts rows in.
            if (h.bpp != 8 || h.topDown)
                return kErrFileCorrupt;
            break;
        case kBiRle4:
            if (h.bpp != 4 || h.topDown)
                return kErrFileCorrupt;
            break;
        case kBiBitfields:
        case kBiAlphaBitfields:
            if (h.bpp != 16 && h.bpp != 32)
                return kErrFileCorrupt;
            // extract shifts by the number of zero bits below the mask; for an empty mask that
            // would be 32, which is undefined for a 32-bit value.
            for (uint32_t m : h.masks)
                if (m == 0)
                    return kErrFileCorrupt;
            break;
        default:
            return kErrUnsupportedCompression;
    }
    if (h.bpp <= 8) {
        const uint32_t full = 1u << h.bpp;
        // Also keeps the table within the 256 entries of the record's palette.
        if (h.colorsUsed > full)
            return kErrInvalidPalette;
        h.colors = int(h.colorsUsed ? h.colorsUsed : full);
    } else if (h.compression == kBiRgb) {
        if (h.bpp == 16) {
            h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
        } else {
            h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF;
        }
    }
    // Computed in 64 bits from the header alone, so an oversized image is refused before memory is
    // asked for.
    uint64_t bytesNeeded = bytesPerLineFor(h.width, h.bpp) * uint64_t(h.height);
    if (bytesNeeded > kMaxImageBytes)
        return kErrImageTooLarge;
    return kSuccess;
}

// Fills the palette of an image that is already allocated; deeper images have none and pass
// straight through.
int readPalette(Bytes bytes, const BmpHeader& h, ImageRecord& image) {
    if (h.bpp > 8)
        return kSuccess;
    ByteReader r(bytes, h.paletteOffset);
    for (int i = 0; i < h.colors; ++i) {
        PaletteEntry& e = image.palette[size_t(i)];
        // Entries are stored blue, green, red, and the fourth byte of the longer form is skipped.
        e.blue = r.u8();
        e.green = r.u8();
        e.red = r.u8();
        e.reserved = 0;
        if (h.paletteEntrySize == 4)
            r.u8();
    }
    // One check after the loop is enough, because the reader remembers a read past the end.
    if (!r.ok())
        return kErrFileCorrupt;
    for (int i = h.colors; i < 256; ++i)
        image.palette[size_t(i)] = {};
    image.colors = 1 << h.bpp;  // pixels may use every index; the rest are black
    return kSuccess;
}

// Value of a bit-field channel scaled to 0..255.
uint8_t extract(uint32_t pixel, uint32_t mask) {
    // The channel is moved down to bit 0 and scaled with rounding. For a five-bit mask max is 31:
    // 31 gives 255, and 16 gives (16 * 255 + 15) / 31 = 132. The mask must not be zero.
    int shift = std::countr_zero(mask);
    uint32_t max = mask >> shift;
    uint32_t v = (pixel & mask) >> shift;
    return uint8_t(max ? (v * 255 + max / 2) / max : 0);
}

// True when the file's pixels are laid out as the record keeps them, so decodeBits can copy whole
// rows. A 16-bit file with six green bits (5-6-5) is not and has to be converted.
bool standardMasks(const BmpHeader& h) {
    if (h.bpp <= 8 || h.bpp == 24)
        return true;
    if (h.bpp == 16)
        return h.masks[0] == 0x7C00 && h.masks[1] == 0x03E0 && h.masks[2] == 0x001F;
    return h.masks[0] == 0xFF0000 && h.masks[1] == 0xFF00 && h.masks[2] == 0xFF;
}

// Walks the coded stream with a pen position, starting at the bottom left. Pixels the stream
// skips, by a delta or an early end, keep what allocateImage left there.
int decodeRle(Bytes data, const BmpHeader& h, ImageRecord& image) {
    ByteReader r(data);
    int64_t x = 0, y = 0;  // y counts from the bottom
    const int bpp = h.bpp;
    // Pixels outside the image are dropped rather than treated as an error, but x still advances,
    // so a run that is too long does not spill into the next row.
    auto put = [&](uint8_t value) {
        if (x < h.width && y < h.height)
            setIndex(image.scanLine(int32_t(h.height - 1 - y)), int32_t(x), bpp, value);
        ++x;
    };
    // Ends at the top row even without an end-of-bitmap code. Data that runs out before that is
    // corrupt.
    while (y < h.height) {
        uint8_t count = r.u8();
        uint8_t value = r.u8();
        if (!r.ok())
            return kErrFileCorrupt;
        if (count) {
            // In RLE4 the byte holds two pixels that take turns, high half first: count 5 with
            // value 0x12 gives 1, 2, 1, 2, 1.
            for (int i = 0; i < count; ++i)
                put(bpp == 8 ? value : ((i & 1) ? (value & 0x0F) : (value >> 4)));
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // delta
            // Moves the pen right and up. A jump past the top simply ends the loop.
            x += r.u8();
            y += r.u8();
        } else {  // absolute run of `value` pixels, padded to a word
            // Five 4-bit pixels take (5 + 1) / 2 = 3 bytes. That is odd, so one padding byte
            // follows and is read after the run.
            size_t bytes = bpp == 8 ? value : (size_t(value) + 1) / 2;
            auto run = r.take(bytes);
            if (!r.ok())
                return kErrFileCorrupt;
            for (int i = 0; i < value; ++i)
                put(bpp == 8 ? run[size_t(i)]
                             : ((i & 1) ? (run[size_t(i) / 2] & 0x0F) : (run[size_t(i) / 2] >> 4)));
            if (bytes & 1)
                r.u8();
        }
        if (!r.ok())
            return kErrFileCorrupt;
    }
    return kSuccess;
}

// Shared by files and bare DIBs; the header must have passed parseInfoHeader, and bitsOffset
// counts from the start of bytes.
int decodeBits(Bytes bytes, size_t bitsOffset, const BmpHeader& h, ImageRecord& image,
               const ProgressRange& progress) {
    const bool keep = standardMasks(h);
    int outBpp = h.bpp;
    // Pixels with unusual masks are widened to the next depth with eight bits a channel, so 5-6-5
    // loses nothing to a five-bit green. fillInfo reports the same depth and has to change along
    // with this.
    if (!keep)
        outBpp = h.bpp == 16 ? 24 : 32;
    if (bitsOffset > bytes.size())
        return kErrFileCorrupt;
    Bytes data = bytes.subspan(bitsOffset);
    // The coded length of RLE data is not known beforehand, so it is left out of the size check
    // and decodeRle watches the end itself.
    const bool rle = h.compression == kBiRle8 || h.compression == kBiRle4;
    const uint64_t stride = bytesPerLineFor(h.width, h.bpp);
    // Checked before allocating, so a short file cannot ask for much memory.
    if (!rle && stride * uint64_t(h.height) > data.size())
        return kErrFileCorrupt;
    int rc = allocateImage(image, int32_t(h.width), int32_t(h.height), outBpp);
    if (rc != kSuccess)
        return rc;
    // The palette and resolution are written into the record, so they come after allocateImage has
    // set it up.
    if ((rc = readPalette(bytes, h, image)) != kSuccess)
        return rc;
    image.xResolution = h.xDpi;
    image.yResolution = h.yDpi;
    image.orientation = RowOrder::TopDown;
    if (rle)
        return decodeRle(data, h, image);
    std::vector<uint8_t> rgb(keep ? 0 : size_t(h.width) * 3);
    for (int64_t fileRow = 0; fileRow < h.height; ++fileRow) {
        // A negative answer from the progress callback stops the decoding and is passed on to the
        // caller.
        if (progressDue(fileRow) && (rc = progress.step(uint64_t(fileRow), uint64_t(h.height))) < 0)
            return rc;
        const uint8_t* in = data.data() + size_t(fileRow) * stride;
        // The record is top-down. In a bottom-up file of 3 rows, file row 0 goes to row 2.
        auto y = int32_t(h.topDown ? fileRow : h.height - 1 - fileRow);
        uint8_t* out = image.scanLine(y);
        if (keep) {
            // The shorter of the two row lengths, so neither buffer is overrun.
            std::copy_n(in, std::min<size_t>(stride, size_t(image.bytesPerLine)), out);
            continue;
        }
        const int bytesPerPixel = h.bpp / 8;
        for (int64_t x = 0; x < h.width; ++x) {
            uint32_t p = 0;
            // Pixels are little-endian; putting them together byte by byte works on any host and
            // needs no alignment.
            for (int b = 0; b < bytesPerPixel; ++b)
                p |= uint32_t(in[x * bytesPerPixel + b]) << (8 * b);
            rgb[size_t(x) * 3] = extract(p, h.masks[0]);
            rgb[size_t(x) * 3 + 1] = extract(p, h.masks[1]);
            rgb[size_t(x) * 3 + 2] = extract(p, h.masks[2]);
        }
        // The row buffer is in red, green, blue order; rgbToRow brings it into the layout of the
        // output depth.
        rgbToRow(outBpp, rgb.data(), image.width, out);
    }
    return kSuccess;
}

// Checks the file header, parses the info header behind it and works out where the pixels start.
// Both bmpInfo and bmpDecode go through here, so they accept the same headers.
int parseFile(Bytes bytes, BmpHeader& h, size_t& bitsOffset) {
    ByteReader r(bytes);
    if (r.u8() != 'B' || r.u8() != 'M')
        return kErrFileCorrupt;
    r.u32();  // file size: often wrong, not needed
    r.u32();  // reserved
    uint32_t offBits = r.u32();
    if (!r.ok())
        return kErrFileCorrupt;
    int rc = parseInfoHeader(bytes, 14, h);
    if (rc != kSuccess)
        return rc;
    size_t paletteEnd = h.paletteOffset + size_t(h.bpp <= 8 ? h.colors * h.paletteEntrySize : 0);
    // A zero or impossible offset is common in old writers: the bits follow
    // the colour table.
    bitsOffset = (offBits >= 14 + h.headerSize && offBits < bytes.size()) ? offBits : paletteEnd;
    // The colour table must lie inside the file. Whether the pixels do is checked later, in
    // decodeBits.
    if (paletteEnd > bytes.size())
        return kErrFileCorrupt;
    return kSuccess;
}

void fillInfo(const BmpHeader& h, FileInfo& info) {
    info.format = kFormatBmp;
    info.pageCount = 1;
    info.width = int32_t(h.width);
    info.height = int32_t(h.height);
    // The depth the decoded image will have, not the one in the file: a 5-6-5 file reports 24.
    info.bitsPerPixel = standardMasks(h) ? h.bpp : (h.bpp == 16 ? 24 : 32);
    info.xResolution = h.xDpi;
    info.yResolution = h.yDpi;
    info.compression = 0;
}

// Writes the full table for the depth. Entries the image does not define become black, and
// triplets selects the three-byte form of OS/2.
void writePalette(ByteWriter& w, const ImageRecord& image, int entries, bool triplets) {
    for (int i = 0; i < entries; ++i) {
        const PaletteEntry e = i < image.colors ? image.palette[size_t(i)] : PaletteEntry{};
        w.u8(e.blue);
        w.u8(e.green);
        w.u8(e.red);
        if (!triplets)
            w.u8(0);
    }
}

// Equal pixels become count and value, the rest literal stretches. The row 5 5 7 8 9 9 9 gives 02
// 05, then 01 07 01 08, then 03 09, and 00 00 to end the line.
void encodeRle8Row(const uint8_t* row, int32_t width, ByteWriter& w) {
    int32_t x = 0;
    while (x < width) {
        int32_t run = 1;
        while (x + run < width && run < 255 && row[x + run] == row[x])
            ++run;
        if (run >= 2) {
            w.u8(uint8_t(run));
            w.u8(row[x]);
            x += run;
            continue;
        }
        // Literal stretch up to the next run of three equal pixels.
        int32_t end = x;
        // Always takes at least one pixel: the run at x was shorter than 2, so three equal pixels
        // cannot start there. A mere pair does not end the stretch, and 255 is the most a count
        // byte holds.
        while (end < width && end - x < 255) {
            if (end + 2 < width && row[end] == row[end + 1] && row[end] == row[end + 2])
                break;
            ++end;
        }
        int32_t n = end - x;
        // An absolute run needs at least 3 pixels, because 0, 1 and 2 after a zero byte mean end
        // of line, end of bitmap and delta. One or two pixels are written as runs of one.
        if (n >= 3) {
            w.u8(0);
            w.u8(uint8_t(n));
            w.bytes(std::span(row + x, size_t(n)));
            // Absolute runs are padded to an even number of bytes, as decodeRle expects.
            if (n & 1)
                w.u8(0);
        } else {
            for (int32_t i = 0; i < n; ++i) {
                w.u8(1);
                w.u8(row[x + i]);
            }
        }
        x = end;
    }
    w.u8(0);
    w.u8(0);
}

}  // namespace

// Reads the headers only, so it can succeed on a file whose pixel data is cut short.
int bmpInfo(Bytes bytes, FileInfo& info) {
    BmpHeader h;
    size_t bitsOffset = 0;
    int rc = parseFile(bytes, h, bitsOffset);
    if (rc != kSuccess)
        return rc;
    fillInfo(h, info);
    return kSuccess;
}

int bmpDecode(Bytes bytes, ImageRecord& image, const ProgressRange& progress) {
    BmpHeader h;
    size_t bitsOffset = 0;
    int rc = parseFile(bytes, h, bitsOffset);
    if (rc != kSuccess)
        return rc;
    return decodeBits(bytes, bitsOffset, h, image, progress);
}

// For a bitmap without a file header. No offset is given, so the pixels must follow the colour
// table directly.
int dibDecode(Bytes dib, ImageRecord& image, const ProgressRange& progress) {
    BmpHeader h;
    int rc = parseInfoHeader(dib, 0, h);
    if (rc != kSuccess)
        return rc;
    size_t bitsOffset = h.paletteOffset + size_t(h.bpp <= 8 ? h.colors * h.paletteEntrySize : 0);
    return decodeBits(dib, bitsOffset, h, image, progress);
}

// Takes a BMP file or a bare DIB. The two cannot be confused: a DIB starts with its header size,
// and "BM" read as that number would be far above the largest accepted size, 124.
int bitmapDecode(Bytes bytes, ImageRecord& image, int32_t* tableColours) {
    BmpHeader h;
    size_t bitsOffset = 0;
    const bool file = hasMagic(bytes, "BM", 2);
    int rc = file ? parseFile(bytes, h, bitsOffset) : parseInfoHeader(bytes, 0, h);
    if (rc != kSuccess)
        return rc;
    if (!file)
        bitsOffset = h.paletteOffset + size_t(h.bpp <= 8 ? h.colors * h.paletteEntrySize : 0);
    // The number of entries in the file's own table, which the image no longer tells because
    // readPalette sets its colors to the full count. It is set before the pixels are decoded, so
    // it is there even if that fails.
    if (tableColours)
        *tableColours = h.bpp <= 8 ? h.colors : 0;
    return decodeBits(bytes, bitsOffset, h, image, ProgressRange());
}

int bmpEncode(const ImageRecord& image, BmpVariant variant, bool topDown, std::vector<uint8_t>& out,
              const ProgressRange& progress) {
    if (!image.allocated())
        return kErrNoImage;
    const int bpp = image.bitsPerPixel;
    if (variant == BmpVariant::Os2 && (bpp == 16 || bpp == 32))
        return kErrUnsupportedDepth;
    if (variant == BmpVariant::Rle8 && bpp != 8)
        return kErrUnsupportedDepth;
    const int entries = paletteSize(bpp);
    const bool os2 = variant == BmpVariant::Os2;
    const uint32_t headerSize = os2 ? 12 : 40;
    // With 256 colours the pixels start at 14 + 40 + 256 * 4 = 1078, or at 14 + 12 + 256 * 3 = 794
    // for OS/2.
    const uint32_t offBits = 14 + headerSize + uint32_t(entries * (os2 ? 3 : 4));
    const uint64_t stride = bytesPerLineFor(image.width, bpp);
    out.clear();
    try {
        out.reserve(offBits + size_t(stride) * size_t(image.height));
        ByteWriter w(out);
        w.u8('B');
        w.u8('M');
        w.u32(0);  // file size, patched below
        w.u32(0);
        w.u32(offBits);
        w.u32(headerSize);
        if (os2) {
            w.u16(uint16_t(image.width));
            w.u16(uint16_t(image.height));
            w.u16(1);
            w.u16(uint16_t(bpp));
        } else {
            // RLE data has to be bottom-up, so the wish for top-down counts only for the plain
            // Windows form. rowsTopDown below uses the same condition; the sign of the height and
            // the order of the rows must agree, or the picture is upside down.
            const bool negative = topDown && variant == BmpVariant::Windows;
            w.s32(image.width);
            w.s32(negative ? -image.height : image.height);
            w.u16(1);
            w.u16(uint16_t(bpp));
            w.u32(variant == BmpVariant::Rle8 ? kBiRle8 : kBiRgb);
            w.u32(0);  // image size, patched below
            w.s32(pixelsPerMetreFromDpi(image.xResolution));
            w.s32(pixelsPerMetreFromDpi(image.yResolution));
            w.u32(0);  // colours used: the full table
            w.u32(0);  // all colours important
        }
        writePalette(w, image, entries, os2);
        const bool rowsTopDown = topDown && variant == BmpVariant::Windows;
        int rc;
        for (int32_t i = 0; i < image.height; ++i) {
            // A stop returns at once and leaves the part written so far in out.
            if (progressDue(i) && (rc = progress.step(uint64_t(i), uint64_t(image.height))) < 0)
                return rc;
            const uint8_t* row = image.scanLine(rowsTopDown ? i : image.height - 1 - i);
            if (variant == BmpVariant::Rle8)
                encodeRle8Row(row, image.width, w);
            else
                w.bytes(std::span(row, size_t(stride)));
        }
        // The end-of-bitmap code, after the end-of-line code that encodeRle8Row wrote for the last
        // row.
        if (variant == BmpVariant::Rle8) {
            w.u8(0);
            w.u8(1);
        }
        // Only now are the sizes known, as RLE rows vary in length. Offset 34 is the image size,
        // 20 bytes into the info header; the 12-byte OS/2 header has no such field.
        w.patch32(2, uint32_t(out.size()));
        if (!os2)
            w.patch32(34, uint32_t(out.size() - offBits));
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    return kSuccess;
}

// Encodes a bottom-up Windows file and drops its 14-byte file header, which leaves the info
// header, colour table and pixels.
int dibEncode(const ImageRecord& image, std::vector<uint8_t>& out) {
    std::vector<uint8_t> file;
    int rc = bmpEncode(image, BmpVariant::Windows, false, file, ProgressRange());
    if (rc != kSuccess)
        return rc;
    out.assign(file.begin() + 14, file.end());
    return kSuccess;
}

namespace {

constexpr int32_t kBmpSaves[] = {kFormatBmp, kFormatBmpOs2, kFormatBmpRle8};

int encodeEntry(const ImageRecord& image, const SaveRequest& r, std::vector<uint8_t>& out,
                const ProgressRange& progress) {
    // A format other than the two special ones is written as a plain Windows bitmap.
    const BmpVariant variant = r.format == kFormatBmpOs2    ? BmpVariant::Os2
                               : r.format == kFormatBmpRle8 ? BmpVariant::Rle8
                                                            : BmpVariant::Windows;
    return bmpEncode(image, variant, r.bmpTopDown, out, progress);
}

}  // namespace

// Ties the codec to the format list: files are recognised by their first two bytes, read as a
// single page through bmpInfo and bmpDecode, and saved in the three variants through encodeEntry.
const FormatEntry kBmpEntry{
    kFormatBmp,
    false,
    [](Bytes head) { return hasMagic(head, "BM", 2); },
    [](const Source& source, std::unique_ptr<PageSource>& pages) {
        return openSinglePage(source, bmpInfo, bmpDecode, pages);
    },
    kBmpSaves,
    encodeEntry,
    nullptr,
};

}  // namespace pelx::imaging::detail
