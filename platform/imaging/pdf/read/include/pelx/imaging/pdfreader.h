#pragma once
// Opening PDF documents as image pages, so that a received PDF can be shown,
// annotated, faxed or printed like a scanned document. Pages are rendered at
// the resolution of the image they hold when the document says it (our own
// PDFs do), otherwise at 300 dpi.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "pelx/imaging/imagerecord.h"

namespace pelx::imaging {

inline constexpr int32_t kPdfRenderResolution = 300;

class PdfReader {
public:
    PdfReader();
    ~PdfReader();
    PdfReader(const PdfReader&) = delete;
    PdfReader& operator=(const PdfReader&) = delete;

    // kErrFileNotFound; kErrFileCorrupt for a damaged file or one that is no
    // PDF; kErrFileRead for a document locked with a password.
    int open(const std::filesystem::path& file);
    int32_t pageCount() const;
    // The resolution page `page` (1-based) is rendered at.
    int pageResolution(int32_t page, int32_t& xDpi, int32_t& yDpi) const;
    // Page `page` as an image record: 1 bit when it shows only black and
    // white, 8-bit grey when only greys, else 24 bits; resolution set.
    int loadPage(int32_t page, ImageRecord& image) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// One-call forms for the kit's file functions.
int pdfPageCount(const std::filesystem::path& file, int32_t& pages);
int loadPdfPage(const std::filesystem::path& file, int32_t page, ImageRecord& image);

}  // namespace pelx::imaging
