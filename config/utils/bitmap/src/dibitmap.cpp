/*
 * Turns the bytes of a bitmap into a QImage and a palette. decodeDib checks the headers, colour
 * table and pixel range itself, rebuilds them as a plain BMP in memory and lets Qt decode that.
 * paletteForDib and paletteFromColours then work from the colour table kept in the DecodedDib, not
 * from the image. The file loaders at the end share readDibFile, which bounds the file size before
 * reading and reduces every failure to an empty optional.
 */
#include "pelx/utils/dibitmap.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "pelx/atomicfile.h"

namespace pelx::utils {

namespace {

// Fields are moved between the bytes and the structs with memcpy and append, without swapping, so
// the host must have the byte order of the format.
static_assert(std::endian::native == std::endian::little, "bitmap records are read in place");

// The on-disk records of the bitmap format, byte for byte.
#pragma pack(push, 1)
struct FileHeader {
    WORD type;  // "BM"
    DWORD size;
    WORD reserved1;
    WORD reserved2;
    // Counted from the start of the file; 0 is taken to mean that the pixels follow the colour
    // table directly.
    DWORD offBits;
};
// Also the common form inside decodeDib: a 12-byte header is copied into this one, so the later
// checks deal with one layout.
struct InfoHeader {
    DWORD size;
    LONG width;
    // Negative when the rows run from top to bottom.
    LONG height;
    WORD planes;
    WORD bitCount;
    DWORD compression;
    DWORD sizeImage;
    LONG xPelsPerMeter;
    LONG yPelsPerMeter;
    // 0 stands for the full table of the depth, for example 16 entries at 4 bits.
    DWORD clrUsed;
    DWORD clrImportant;
};
// Its sides are unsigned 16-bit values, so a bitmap with this header cannot be top-down.
struct CoreHeader {
    DWORD size;
    WORD width;
    WORD height;
    WORD planes;
    WORD bitCount;
};
#pragma pack(pop)
// Without the packing, the DWORD after the leading WORD would be aligned and this record would
// grow to 16 bytes.
static_assert(sizeof(FileHeader) == 14);
static_assert(sizeof(InfoHeader) == 40);
static_assert(sizeof(CoreHeader) == 12);

constexpr DWORD kRgb = 0;
constexpr DWORD kRle8 = 1;
constexpr DWORD kRle4 = 2;
constexpr DWORD kBitFields = 3;
// Bounds both sides, so that stride times height stays far inside 64 bits.
constexpr std::int64_t kMaxSide = 32768;

// Callers write "return fail(...), std::nullopt": the comma operator stores the message first and
// then yields the empty result. A null error pointer is allowed.
bool fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// Copies the raw bytes of the value, so it suits packed records without padding or pointers.
template <class T>
void append(std::vector<BYTE>& out, const T& value) {
    const auto* p = reinterpret_cast<const BYTE*>(&value);
    out.insert(out.end(), p, p + sizeof(T));
}

}  // namespace

QList<QRgb> LogicalPalette::colourTable() const {
    QList<QRgb> table;
    table.reserve(static_cast<qsizetype>(entries.size()));
    for (const auto& e : entries) table.push_back(qRgb(e.red, e.green, e.blue));
    return table;
}

// Throughout the checks pos never exceeds total. Each length is compared with total - pos before
// pos moves on, so the unsigned subtraction cannot wrap.
std::optional<DecodedDib> decodeDib(std::span<const BYTE> bytes, std::string* error) {
    const std::uint64_t total = bytes.size();
    std::uint64_t pos = 0;
    std::optional<FileHeader> file;
    // Bitmap resources lack the file header and start with the header size. That is 40 or 12 in
    // the first byte, which cannot be mistaken for 'B'.
    if (total >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        if (total < sizeof(FileHeader)) return fail(error, "truncated file header"), std::nullopt;
        FileHeader fh;
        std::memcpy(&fh, bytes.data(), sizeof fh);
        file = fh;
        pos = sizeof(FileHeader);
    }
    if (total - pos < 4) return fail(error, "truncated bitmap header"), std::nullopt;
    DWORD headerSize;
    std::memcpy(&headerSize, bytes.data() + pos, 4);

    InfoHeader info{};
    std::uint64_t entrySize = 4;
    if (headerSize == sizeof(InfoHeader)) {
        if (total - pos < sizeof info) return fail(error, "truncated bitmap header"), std::nullopt;
        std::memcpy(&info, bytes.data() + pos, sizeof info);
    } else if (headerSize == sizeof(CoreHeader)) {
        if (total - pos < sizeof(CoreHeader))
            return fail(error, "truncated bitmap header"), std::nullopt;
        CoreHeader core;
        std::memcpy(&core, bytes.data() + pos, sizeof core);
        info.size = sizeof(InfoHeader);
        info.width = core.width;
        info.height = core.height;
        info.planes = core.planes;
        info.bitCount = core.bitCount;
        info.compression = kRgb;
        entrySize = 3;
        // 16 and 32 bits are refused here, although the general depth check below would let them
        // pass.
        if (core.bitCount != 1 && core.bitCount != 4 && core.bitCount != 8 && core.bitCount != 24)
            return fail(error, "unsupported bits per pixel"), std::nullopt;
    } else {
        return fail(error, "unsupported bitmap header size"), std::nullopt;
    }
    pos += headerSize;

    const int bpp = info.bitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return fail(error, "unsupported bits per pixel"), std::nullopt;
    // Widened to 64 bits before the sign is changed, because the smallest 32-bit height has no
    // positive counterpart in 32 bits.
    const std::int64_t width = info.width;
    const std::int64_t signedHeight = info.height;
    const bool topDown = signedHeight < 0;
    const std::int64_t height = topDown ? -signedHeight : signedHeight;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return fail(error, "bad bitmap size"), std::nullopt;
    const DWORD comp = info.compression;
    // Each packed form is tied to its depth: run lengths to 8 or 4 bits, masks to 16 or 32.
    if (!(comp == kRgb || (comp == kRle8 && bpp == 8) || (comp == kRle4 && bpp == 4) ||
          (comp == kBitFields && (bpp == 16 || bpp == 32))))
        return fail(error, "unsupported compression"), std::nullopt;
    if (topDown && (comp == kRle8 || comp == kRle4))
        return fail(error, "top-down bitmaps cannot be run-length encoded"), std::nullopt;
    if (info.clrUsed > 256) return fail(error, "more than 256 colours"), std::nullopt;

    // Three 4-byte masks stand between the header and the colour table. They are copied unchanged
    // into the rebuilt file.
    std::uint64_t maskBytes = comp == kBitFields ? 12 : 0;
    if (total - pos < maskBytes) return fail(error, "truncated colour masks"), std::nullopt;
    std::vector<BYTE> masks(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                            bytes.begin() + static_cast<std::ptrdiff_t>(pos + maskBytes));
    pos += maskBytes;

    // With clrUsed 0, a 4-bit bitmap has 16 entries and a 24-bit one none. A deep bitmap may still
    // carry a table, which is read here and becomes its palette.
    const std::uint64_t colourCount = info.clrUsed ? info.clrUsed : (bpp <= 8 ? 1u << bpp : 0);
    // Whole entries that fit are counted: 50 bytes left hold 16 entries of three bytes.
    if ((total - pos) / entrySize < colourCount)
        return fail(error, "truncated colour table"), std::nullopt;
    std::vector<QRgb> colours;
    for (std::uint64_t i = 0; i < colourCount; ++i) {
        // Entries are stored blue, green, red; the fourth byte of the longer form is stepped over.
        const BYTE* e = bytes.data() + pos + i * entrySize;
        colours.push_back(qRgb(e[2], e[1], e[0]));
    }
    pos += colourCount * entrySize;

    std::uint64_t bitsAt = pos;
    // The offset may leave a gap after the table but must not point back into the headers or the
    // table.
    if (file && file->offBits != 0) {
        if (file->offBits < pos || file->offBits > total)
            return fail(error, "pixel data offset outside the file"), std::nullopt;
        bitsAt = file->offBits;
    }
    // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) /
    // 32 = 4 words, so 16 bytes.
    const std::uint64_t stride = ((static_cast<std::uint64_t>(bpp) * width + 31) / 32) * 4;
    std::uint64_t bitsSize;
    // The length of run-length data does not follow from the sides, so it comes from sizeImage or
    // is the rest of the bytes. For other bitmaps sizeImage is ignored and the length is computed.
    if (comp == kRle8 || comp == kRle4) {
        bitsSize = info.sizeImage ? info.sizeImage : total - bitsAt;
    } else {
        bitsSize = stride * static_cast<std::uint64_t>(height);
    }
    if (bitsSize > total - bitsAt) return fail(error, "pixel data outside the file"), std::nullopt;

    // The validated bitmap as a plain BMP file for Qt's decoder: 40-byte
    // header, a full colour table for indexed bitmaps, the bits after it.
    const std::uint64_t tableCount = bpp <= 8 ? (1u << bpp) : 0;
    // Width, signed height, depth and compression carry over; the fields that depend on the
    // rebuilt layout are replaced.
    InfoHeader out = info;
    out.size = sizeof(InfoHeader);
    out.planes = 1;
    out.clrUsed = static_cast<DWORD>(tableCount);
    out.clrImportant = 0;
    out.sizeImage = static_cast<DWORD>(bitsSize);
    FileHeader fh{};
    fh.type = 0x4D42;
    // For an 8-bit bitmap this is 14 + 40 + 0 + 1024 = 1078; for a 24-bit one without masks, 54.
    fh.offBits = static_cast<DWORD>(sizeof(FileHeader) + sizeof(InfoHeader) + masks.size() +
                                    4 * tableCount);
    fh.size = static_cast<DWORD>(fh.offBits + bitsSize);
    std::vector<BYTE> bmp;
    bmp.reserve(fh.size);
    append(bmp, fh);
    append(bmp, out);
    bmp.insert(bmp.end(), masks.begin(), masks.end());
    // A short table is filled up with black, so every index a pixel can hold has an entry. With 20
    // stored colours at 8 bits, 236 black ones follow.
    for (std::uint64_t i = 0; i < tableCount; ++i) {
        const QRgb c = i < colours.size() ? colours[i] : qRgb(0, 0, 0);
        const BYTE quad[4] = {static_cast<BYTE>(qBlue(c)), static_cast<BYTE>(qGreen(c)),
                              static_cast<BYTE>(qRed(c)), 0};
        bmp.insert(bmp.end(), std::begin(quad), std::end(quad));
    }
    const auto bitsBegin = bytes.begin() + static_cast<std::ptrdiff_t>(bitsAt);
    bmp.insert(bmp.end(), bitsBegin, bitsBegin + static_cast<std::ptrdiff_t>(bitsSize));

    // The byte array borrows the memory of bmp, which must stay alive and unchanged until the
    // reader is done.
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bmp.data()),
                                              static_cast<qsizetype>(bmp.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer, "BMP");
    DecodedDib dib;
    if (!reader.read(&dib.image)) return fail(error, "undecodable bitmap"), std::nullopt;
    dib.bitsPerPixel = bpp;
    // The table as stored, without the black filling, so a palette made from it has the stored
    // number of entries.
    dib.colours = std::move(colours);
    return dib;
}

LogicalPalette paletteFromColours(const std::vector<QRgb>& colours) {
    LogicalPalette p;
    for (QRgb c : colours)
        p.entries.push_back({static_cast<BYTE>(qRed(c)), static_cast<BYTE>(qGreen(c)),
                             static_cast<BYTE>(qBlue(c)), 0});
    return p;
}

// The cube gives 216 entries, with colour (r, g, b) at index 36 * r + 6 * g + b, and the greys add
// 40.
LogicalPalette halftonePalette() {
    LogicalPalette p;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p.entries.push_back({static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51),
                                     static_cast<BYTE>(b * 51), 0});
    // Greys between the cube's own six.
    for (int i = 1; i <= 40; ++i) {
        // Runs from 6 at i = 1 to 248 at i = 40, leaving black and white to the cube.
        int v = i * 255 / 41;
        if (v % 51 == 0) ++v;
        const auto grey = static_cast<BYTE>(v);
        p.entries.push_back({grey, grey, grey, 0});
    }
    return p;
}

// A stored table wins at any depth; the device is only tested for null.
LogicalPalette paletteForDib(const DecodedDib& dib, const QPaintDevice* device) {
    if (!dib.colours.empty()) return paletteFromColours(dib.colours);
    if (dib.bitsPerPixel > 8 && device) return halftonePalette();
    return {};
}

}  // namespace pelx::utils

namespace {

std::optional<pelx::utils::DecodedDib> readDibFile(const char* path) {
    if (!path || !*path) return std::nullopt;
    // Bitmaps of the programs are small; a huge file is not read whole.
    std::error_code ec;
    // The error_code form reports a missing file through ec instead of throwing.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > (std::uintmax_t{256} << 20)) return std::nullopt;
    std::string bytes;
    if (!pelx::readWholeFile(path, &bytes)) return std::nullopt;
    // The span points into the local string, which lives until decodeDib has returned a result
    // with its own image and colours.
    return pelx::utils::decodeDib(
        std::span(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()));
}

}  // namespace

// The palette is overwritten on failure too, so the caller does not keep stale entries. The last
// parameter has no effect.
QImage LoadFileDIBitmap(const char* path, const QPaintDevice* device,
                        pelx::utils::LogicalPalette* palette, BOOL /*makePalette*/) {
    const auto dib = readDibFile(path);
    if (palette) *palette = dib ? pelx::utils::paletteForDib(*dib, device) : pelx::utils::LogicalPalette{};
    return dib ? dib->image : QImage();
}

// Goes straight to the stored colours, so a deep bitmap without a table gives an empty palette and
// not the halftone one.
pelx::utils::LogicalPalette LoadFilePalette(const char* path) {
    const auto dib = readDibFile(path);
    return dib ? pelx::utils::paletteFromColours(dib->colours) : pelx::utils::LogicalPalette{};
}
