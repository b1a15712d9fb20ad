#pragma once
// The kit's file-format numbers, the depths each can be saved with, and the
// compression each number stands for.

#include <cstdint>
#include <span>
#include <string_view>

namespace pelx::imaging {

enum FileFormat : int32_t {
    kFormatUnknown = -1,
    kFormatPcx = 1,      // PCX; written as DCX for page N > 1 or a ".dcx" file name
    kFormatGif = 2,      // GIF, 8 bits
    kFormatTiff = 3,     // TIFF, uncompressed (a 1-bit page is best saved as 29)
    kFormatTiffLzw = 4,  // TIFF, LZW
    kFormatBmp = 6,      // Windows bitmap
    kFormatJpeg = 10,    // JPEG (JFIF)
    kFormatJpegProgressive = 11,
    kFormatBmpOs2 = 14,        // bitmap with the OS/2 12-byte header
    kFormatTiffJpeg = 15,      // TIFF, JPEG-compressed strips
    kFormatBmpRle8 = 16,       // Windows bitmap, 8 bits run-length encoded
    kFormatTiffPackBits = 17,  // TIFF, PackBits
    kFormatTiffCcittRle = 26,  // TIFF, CCITT modified Huffman (1 bit)
    kFormatTiffG3 = 27,        // TIFF, CCITT group 3 one-dimensional (1 bit)
    kFormatTiffG3_2d = 28,     // TIFF, CCITT group 3 two-dimensional (1 bit)
    kFormatTiffG4 = 29,        // TIFF, CCITT group 4: the fax format (1 bit)
    kFormatPng = 55,
    kFormatDcx = 56,            // multi-page PCX
    kFormatPhotoCd = 57,        // recognised, not supported
    kFormatFpx = 80,            // recognised, not supported
    kFormatMultiPagePcx = 103,  // the viewer's code for DCX; saved as DCX
};

struct FileFormatInfo {
    int32_t code;
    std::string_view name;        // "TIFF G4"
    std::string_view extension;   // "tif"
    std::span<const int> depths;  // depths the format is saved with; empty: cannot save
    bool multiPage;               // saving page N > 1 is possible
    int32_t defaultQuality;       // the quality the viewer passes (0: format default)
};

// The entry for a format number; nullptr for numbers the kit does not know.
// Numbers 20-25 and 50-54 (and 57, 80) are known and answer "not supported"
// when saved.
const FileFormatInfo* fileFormatInfo(int32_t code);
// Every format number the kit knows, in increasing order.
std::span<const FileFormatInfo> fileFormatTable();

// The depth a save uses: the largest allowed depth not above bitsPerPixel, or
// the smallest allowed one when the image is shallower than all; 0 when the
// format cannot be saved.
int chooseSaveDepth(int32_t format, int bitsPerPixel);

// JPEG quality 1..100 for the kit's quality factor: 0 is the default (75);
// 1..255 is a compression factor, larger means smaller files (25 gives 90).
int jpegQualityFor(int32_t kitQuality);

}  // namespace pelx::imaging
