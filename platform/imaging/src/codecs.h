#pragma once
// The per-format readers and writers behind fileio. Each works on bytes in
// memory; readers never trust a header beyond the bytes they were given.

#include <cstdint>
#include <span>
#include <vector>

#include "pelx/imaging/fileio.h"
#include "pelx/imaging/imagerecord.h"
#include "progressrange.h"

namespace pelx::imaging::detail {

using Bytes = std::span<const uint8_t>;

// Windows and OS/2 bitmaps.
enum class BmpVariant { Windows, Os2, Rle8 };
int bmpInfo(Bytes file, FileInfo& info);
int bmpDecode(Bytes file, ImageRecord& image, const ProgressRange& progress);
int bmpEncode(const ImageRecord& image, BmpVariant variant, bool topDown, std::vector<uint8_t>& out,
              const ProgressRange& progress);
// Packed bitmaps: info header, colour table, bits.
int dibDecode(Bytes dib, ImageRecord& image, const ProgressRange& progress);
// A BMP file or a packed bitmap; *tableColours as fromBitmap.
int bitmapDecode(Bytes bytes, ImageRecord& image, int32_t* tableColours);
int dibEncode(const ImageRecord& image, std::vector<uint8_t>& out);

// PCX pages and DCX containers.
int pcxInfo(Bytes file, FileInfo& info);
int pcxDecode(Bytes file, ImageRecord& image, const ProgressRange& progress);
int pcxEncode(const ImageRecord& image, std::vector<uint8_t>& out, const ProgressRange& progress);
bool isDcx(Bytes file);
// Byte ranges of the pages of a DCX file.
int dcxPages(Bytes file, std::vector<Bytes>& pages);
int dcxBuild(const std::vector<Bytes>& pages, std::vector<uint8_t>& out);

// TIFF through libtiff.
int tiffInfo(Bytes file, FileInfo& info, int32_t page);
int tiffDecode(Bytes file, int32_t page, ImageRecord& image, const ProgressRange& progress);
// Writes the image as page `page`: for page > 1, `existing` holds the file
// whose first page - 1 pages are kept.
int tiffEncode(const ImageRecord& image, int32_t format, int32_t quality, int32_t page,
               Bytes existing, std::vector<uint8_t>& out, const ProgressRange& progress);

// JPEG, PNG and GIF reading through Qt's image readers.
int qtInfo(Bytes file, int32_t format, FileInfo& info, int32_t page);
int qtDecode(Bytes file, int32_t format, int32_t page, ImageRecord& image);
// JPEG and PNG writing through Qt's image writers.
int qtEncode(const ImageRecord& image, int32_t format, int32_t quality, std::vector<uint8_t>& out);
// 24-bit RGB PNG straight through libpng; kErrUnsupportedFormat (decode) or
// kErrUnsupportedDepth (encode) for what Qt's codec handles instead.
int pngDecodeDirect(Bytes file, ImageRecord& image);
int pngEncodeDirect(const ImageRecord& image, std::vector<uint8_t>& out);
// GIF writing (8 bits, one image) with our own LZW encoder.
int gifEncode(const ImageRecord& image, std::vector<uint8_t>& out, const ProgressRange& progress);

}  // namespace pelx::imaging::detail
