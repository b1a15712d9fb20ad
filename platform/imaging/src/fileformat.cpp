/*
 * Holds a fixed table of the file formats with the depths each can store, and answers questions
 * from it. Lookups scan the table by code, and choosing a save depth builds on that lookup. JPEG
 * quality is converted separately, without the table.
 */
#include "pelx/imaging/fileformat.h"

#include <algorithm>
#include <array>

namespace pelx::imaging {
namespace {

// Depth lists must stay in ascending order, because chooseSaveDepth() falls back on the first
// entry as the smallest. This one also serves the OS/2 bitmap and DCX entries.
constexpr int kPcxDepths[] = {1, 4, 8, 24};
constexpr int kGifDepths[] = {8};
constexpr int kTiffDepths[] = {1, 4, 8, 16, 24};
constexpr int kTiffLzwDepths[] = {8, 16, 24, 32};
constexpr int kBmpDepths[] = {1, 4, 8, 16, 24, 32};
constexpr int kJpegDepths[] = {8, 24};
constexpr int kColourDepths[] = {24};
constexpr int kEightDepths[] = {8};
constexpr int kPackBitsDepths[] = {1, 8, 16, 24};
constexpr int kFaxDepths[] = {1};
constexpr int kPngDepths[] = {1, 8, 16, 24, 32};
// An empty list marks a format that cannot be written; chooseSaveDepth() then gives 0.
constexpr std::span<const int> kNone{};

// Numbers the kit knows but writes no file for say so plainly (-16).
constexpr std::array<FileFormatInfo, 32> kFormats{{
    {kFormatPcx, "PCX", "pcx", kPcxDepths, true, 0},
    {kFormatGif, "GIF", "gif", kGifDepths, false, 0},
    {kFormatTiff, "TIFF", "tif", kTiffDepths, true, 0},
    {kFormatTiffLzw, "TIFF LZW", "tif", kTiffLzwDepths, true, 0},
    {kFormatBmp, "Windows bitmap", "bmp", kBmpDepths, false, 0},
    {kFormatJpeg, "JPEG", "jpg", kJpegDepths, false, 25},
    {kFormatJpegProgressive, "JPEG progressive", "jpg", kColourDepths, false, 25},
    {kFormatBmpOs2, "OS/2 bitmap", "bmp", kPcxDepths, false, 0},
    {kFormatTiffJpeg, "TIFF JPEG", "tif", kJpegDepths, true, 0},
    {kFormatBmpRle8, "Windows bitmap RLE8", "bmp", kEightDepths, false, 0},
    {kFormatTiffPackBits, "TIFF PackBits", "tif", kPackBitsDepths, true, 0},
    {20, "not supported", "", kNone, false, 2},
    {21, "not supported", "", kNone, false, 2},
    {22, "not supported", "", kNone, false, 2},
    {23, "not supported", "", kNone, false, 2},
    {24, "not supported", "", kNone, false, 2},
    {25, "not supported", "", kNone, false, 0},
    {kFormatTiffCcittRle, "TIFF CCITT RLE", "tif", kFaxDepths, true, 0},
    {kFormatTiffG3, "TIFF G3", "tif", kFaxDepths, true, 0},
    {kFormatTiffG3_2d, "TIFF G3 2-D", "tif", kFaxDepths, true, 0},
    {kFormatTiffG4, "TIFF G4", "tif", kFaxDepths, true, 0},
    {50, "not supported", "", kNone, false, 0},
    {51, "not supported", "", kNone, false, 0},
    {52, "not supported", "", kNone, false, 0},
    {53, "not supported", "", kNone, false, 0},
    {54, "not supported", "", kNone, false, 0},
    {kFormatPng, "PNG", "png", kPngDepths, false, 0},
    {kFormatDcx, "DCX", "dcx", kPcxDepths, true, 0},
    {kFormatPhotoCd, "Photo CD (not supported)", "pcd", kNone, false, 0},
    {kFormatFpx, "FPX (not supported)", "fpx", kNone, false, 0},
    {kFormatMultiPagePcx, "DCX", "dcx", kPcxDepths, true, 0},
    {0, "", "", kNone, false, 0},
}};

}  // namespace

std::span<const FileFormatInfo> fileFormatTable() {
    // Leaves out the closing entry with code 0, so looking up 0 finds nothing. That entry has to
    // stay last.
    return std::span<const FileFormatInfo>(kFormats.data(), kFormats.size() - 1);
}

// Gives null for an unknown code. Otherwise the pointer is into the constant table, so it stays
// valid and must not be freed.
const FileFormatInfo* fileFormatInfo(int32_t code) {
    for (const auto& f : fileFormatTable())
        if (f.code == code)
            return &f;
    return nullptr;
}

// Picks the deepest depth the format can store that does not exceed the image's own, or the
// format's smallest if all are deeper. A 32-bit image saved as plain TIFF gets 24, and a 1-bit
// image saved as GIF gets 8. 0 means the format is unknown or has no depths.
int chooseSaveDepth(int32_t format, int bitsPerPixel) {
    const FileFormatInfo* f = fileFormatInfo(format);
    if (!f || f->depths.empty())
        return 0;
    int chosen = 0;
    for (int d : f->depths)
        if (d <= bitsPerPixel)
            chosen = std::max(chosen, d);
    return chosen ? chosen : f->depths.front();
}

int jpegQualityFor(int32_t kitQuality) {
    // Zero or less means no choice was made and gives 75.
    if (kitQuality <= 0)
        return 75;
    int q = std::min(kitQuality, 255);
    // The kit's scale runs the other way, with 1 the best and 255 the worst, and adding 127 rounds
    // the division. 1 gives 100, 25 gives 100 - 2602 / 255 = 90, and 255 gives 1.
    return std::clamp(100 - (q * 99 + 127) / 255, 1, 100);
}

}  // namespace pelx::imaging
