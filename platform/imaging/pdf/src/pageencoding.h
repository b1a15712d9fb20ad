#pragma once
// Turning an image record or coded bytes into a PDF page's image stream.

#include <cstdint>
#include <span>

#include "pelx/imaging/pdfwriter.h"

namespace pelx::imaging::pdf {

using Page = PdfWriter::Page;

// True for continuous-tone pages (photographs); false for pages that are
// mostly one flat paper colour with text or drawings on it.
bool looksLikePhoto(const ImageRecord& image);

int encodeG4(const ImageRecord& image, Page& page);  // 1-bit image
int encodeFlate(const ImageRecord& image, Page& page);
int encodeJpeg(const ImageRecord& image, int32_t kitQuality, Page& page);
int pageFromCoded(CodedImage&& coded, Page& page);

// Size and components from a JPEG's frame header; false when there is none.
bool parseJpegHeader(std::span<const uint8_t> bytes, int32_t& width, int32_t& height,
                     int32_t& components);

}  // namespace pelx::imaging::pdf
