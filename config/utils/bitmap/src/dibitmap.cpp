#include "pelx/utils/dibitmap.h"

#include <cstdint>
#include <filesystem>

#include "pelx/atomicfile.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/paint.h"

namespace pelx::utils {

namespace {

bool fail(std::string* error, const char* why) {
    if (error)
        *error = why;
    return false;
}

}  // namespace

QList<QRgb> LogicalPalette::colourTable() const {
    QList<QRgb> table;
    table.reserve(static_cast<qsizetype>(entries.size()));
    for (const auto& e : entries)
        table.push_back(qRgb(e.red, e.green, e.blue));
    return table;
}

// The imaging kit decodes (one bitmap reader for files, resources and scans);
// this keeps the colour table as stored for the palette functions.
std::optional<DecodedDib> decodeDib(std::span<const BYTE> bytes, std::string* error) {
    namespace kit = pelx::imaging;
    kit::ImageRecord record;
    std::int32_t tableColours = 0;
    const int rc = kit::fromBitmap(bytes, record, &tableColours);
    if (rc != kit::kSuccess)
        return fail(error, kit::kitResultText(rc)), std::nullopt;
    DecodedDib dib;
    dib.image = kit::toQImage(record);
    if (dib.image.isNull())
        return fail(error, "undecodable bitmap"), std::nullopt;
    dib.bitsPerPixel = record.bitsPerPixel;
    for (std::int32_t i = 0; i < tableColours; ++i) {
        const kit::PaletteEntry& e = record.palette[static_cast<std::size_t>(i)];
        dib.colours.push_back(qRgb(e.red, e.green, e.blue));
    }
    return dib;
}

LogicalPalette paletteFromColours(const std::vector<QRgb>& colours) {
    LogicalPalette p;
    for (QRgb c : colours)
        p.entries.push_back({static_cast<BYTE>(qRed(c)), static_cast<BYTE>(qGreen(c)),
                             static_cast<BYTE>(qBlue(c)), 0});
    return p;
}

LogicalPalette halftonePalette() {
    LogicalPalette p;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p.entries.push_back({static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51),
                                     static_cast<BYTE>(b * 51), 0});
    // Greys between the cube's own six.
    for (int i = 1; i <= 40; ++i) {
        int v = i * 255 / 41;
        if (v % 51 == 0)
            ++v;
        const auto grey = static_cast<BYTE>(v);
        p.entries.push_back({grey, grey, grey, 0});
    }
    return p;
}

LogicalPalette paletteForDib(const DecodedDib& dib, const QPaintDevice* device) {
    if (!dib.colours.empty())
        return paletteFromColours(dib.colours);
    if (dib.bitsPerPixel > 8 && device)
        return halftonePalette();
    return {};
}

}  // namespace pelx::utils

namespace {

std::optional<pelx::utils::DecodedDib> readDibFile(const char* path) {
    if (!path || !*path)
        return std::nullopt;
    // Bitmaps of the programs are small; a huge file is not read whole.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > (std::uintmax_t{256} << 20))
        return std::nullopt;
    std::string bytes;
    if (!pelx::readWholeFile(path, &bytes))
        return std::nullopt;
    return pelx::utils::decodeDib(
        std::span(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()));
}

}  // namespace

QImage LoadFileDIBitmap(const char* path, const QPaintDevice* device,
                        pelx::utils::LogicalPalette* palette, BOOL /*makePalette*/) {
    const auto dib = readDibFile(path);
    if (palette)
        *palette = dib ? pelx::utils::paletteForDib(*dib, device) : pelx::utils::LogicalPalette{};
    return dib ? dib->image : QImage();
}

pelx::utils::LogicalPalette LoadFilePalette(const char* path) {
    const auto dib = readDibFile(path);
    return dib ? pelx::utils::paletteFromColours(dib->colours) : pelx::utils::LogicalPalette{};
}
