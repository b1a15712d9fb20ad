#pragma once
// Device-independent bitmaps (BMP files and bitmap resources) with their
// colour tables as logical palettes.
//
// Bitmaps come back as QImage: indexed images keep the colour table of the
// file, deeper ones are true colour. A palette-managed display does not exist
// here, so "realising" a palette has no effect on the pixels.

#include <QImage>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pelx/wintypes.h"

class QPaintDevice;

namespace pelx::utils {

struct PaletteEntry {
    BYTE red = 0;
    BYTE green = 0;
    BYTE blue = 0;
    BYTE flags = 0;
    bool operator==(const PaletteEntry&) const = default;
};

// A logical palette (version 0x300); empty means "no palette".
struct LogicalPalette {
    WORD version = 0x300;
    std::vector<PaletteEntry> entries;
    bool empty() const { return entries.empty(); }
    QList<QRgb> colourTable() const;
};

struct DecodedDib {
    QImage image;
    int bitsPerPixel = 0;
    std::vector<QRgb> colours;  // the colour table as stored (may be empty)
};

// Reads a bitmap: an optional 14-byte file header ("BM"), a 40-byte header or
// a 12-byte OS/2 header (three-byte colour entries), the colour table (at
// most 256 entries) and the bits (uncompressed, bit fields, or run-length
// encoded). Anything else, or a header whose data does not lie inside the
// bytes, is refused: empty, with *error saying why.
std::optional<DecodedDib> decodeDib(std::span<const BYTE> bytes, std::string* error = nullptr);

// One entry per colour, flags 0.
LogicalPalette paletteFromColours(const std::vector<QRgb>& colours);
// The palette used for bitmaps of more than 8 bits per pixel on a device: a
// 6x6x6 colour cube and a grey ramp, 256 entries.
LogicalPalette halftonePalette();
// The bitmap's palette: its colour table, else the halftone palette when a
// device is given and the bitmap is deeper than 8 bits; empty otherwise.
LogicalPalette paletteForDib(const DecodedDib& dib, const QPaintDevice* device);

}  // namespace pelx::utils

// The bitmap of a BMP file; a null image on failure. When `palette` is given
// it receives the bitmap's palette (empty when it has none).
QImage LoadFileDIBitmap(const char* path, const QPaintDevice* device,
                        pelx::utils::LogicalPalette* palette, BOOL makePalette);
// The palette of a BMP file's colour table; empty when it has none.
pelx::utils::LogicalPalette LoadFilePalette(const char* path);
