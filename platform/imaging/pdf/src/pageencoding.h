#pragma once
// Turning an image record or coded bytes into a PDF page's image stream.

#include <cstdint>
#include <optional>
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

// A JPEG's frame header.
struct JpegFrame {
    uint8_t marker = 0;  // start-of-frame marker: the coding process
    int precision = 8;
    int32_t width = 0, height = 0;
    int32_t components = 0;
    bool embeddable() const;  // a PDF carries it as it is
};
// nullopt when there is no sound frame header before the first scan.
std::optional<JpegFrame> parseJpegHeader(std::span<const uint8_t> bytes);

}  // namespace pelx::imaging::pdf
