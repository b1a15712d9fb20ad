#pragma once
// Writing image pages as a PDF document. Each page keeps its own size (from
// its pixels and resolution) and depth:
//   1 bit          CCITT group 4, the fax coding: small and exact
//   grey, colour   chosen per page (PdfCoding::Automatic): pages that are
//                  mostly flat paper with text or drawings are stored
//                  lossless (Flate), so edges stay sharp; photographs and
//                  other continuous-tone pages as JPEG, which is many times
//                  smaller there at no visible cost. Palette images (at most
//                  256 colours) are always lossless.
// A page whose file is already JPEG or G4 coded can be handed over as coded
// bytes (readCodedPage) and is embedded as it is, without recompressing.
// Pages may carry an invisible text layer (recognised words), so that a
// reader can find and copy the text.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "pelx/imaging/imagerecord.h"

namespace pelx::imaging {

enum class PdfCoding : int {
    Automatic = 0,  // G4 for 1 bit, else Flate or JPEG as described above
    G4 = 1,         // 1 bit only (deeper images are thresholded first)
    Jpeg = 2,
    Flate = 3,
};

// Coded image data taken from a file without decoding it.
struct CodedImage {
    PdfCoding coding = PdfCoding::G4;  // G4 or Jpeg
    int32_t width = 0;
    int32_t height = 0;
    int32_t components = 1;   // JPEG: 1 (grey) or 3 (colour); G4: 1
    int32_t xResolution = 0;  // dots per inch; 0 when the file gives none
    int32_t yResolution = 0;
    bool minIsBlack = false;     // G4: 0 is black (a min-is-black TIFF); else 0 is white
    std::vector<uint8_t> bytes;  // G4: the coded strip; JPEG: the whole file
};

// A recognised word and its box in pixels of the page, row 0 at the top.
struct PdfTextWord {
    std::string text;  // UTF-8
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The resolution assumed for a page that gives none.
inline constexpr int32_t kPdfDefaultResolution = 300;

// Takes page `page` (1-based) of a file as coded bytes when the file holds it
// coded the way a PDF can carry: a JPEG file (grey or colour), or a TIFF page
// that is one G4 strip. kErrUnsupportedCompression when it is anything else,
// so the caller loads and adds the page as an image instead.
int readCodedPage(const std::filesystem::path& file, int32_t page, CodedImage& coded);

class PdfWriter {
public:
    // Encodes the page now; the image may be dropped afterwards. kit results.
    int addPage(const ImageRecord& image, PdfCoding coding = PdfCoding::Automatic,
                std::span<const PdfTextWord> words = {}, int32_t jpegQuality = 0);
    int addCodedPage(CodedImage coded, std::span<const PdfTextWord> words = {});

    int32_t pageCount() const { return int32_t(pages_.size()); }
    // How page `index` (0-based) was stored: G4, Jpeg or Flate.
    PdfCoding pageCoding(int32_t index) const { return pages_.at(std::size_t(index)).coding; }

    std::vector<uint8_t> toBytes() const;
    // Written to a temporary file beside `file` and renamed over it.
    int save(const std::filesystem::path& file) const;

    struct Page {
        PdfCoding coding = PdfCoding::Flate;
        int32_t width = 0, height = 0;
        int32_t xResolution = 0, yResolution = 0;
        std::string colourSpace;  // PDF object text
        int bitsPerComponent = 8;
        std::string decodeParms;  // PDF object text, may be empty
        std::vector<uint8_t> data;
        std::vector<PdfTextWord> words;
    };

private:
    std::vector<Page> pages_;
};

// Every page of an image file the kit reads, as one PDF: coded pages passed
// through, the others loaded and encoded. `progress` hears the share of pages
// done (0..100) after each page; a negative answer (kErrUserAbort) stops the
// export, which returns it and writes nothing.
int writePdfFromFile(const std::filesystem::path& in, const std::filesystem::path& out,
                     const std::function<int(int percent)>& progress = {});

}  // namespace pelx::imaging
