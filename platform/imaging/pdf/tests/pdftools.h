#pragma once
// What the PDF tests need around them: sample pages, and the PDF command-line
// tools (pdfinfo, pdftoppm, pdftotext) as an outside reader's view.

#include <filesystem>
#include <string>
#include <vector>

#include "pelx/imaging/imagerecord.h"

namespace pelx::imaging::pdftest {

// A page of "text" lines (dark words on white paper) at the given depth.
ImageRecord makeTextPage(int32_t width, int32_t height, int bitsPerPixel, int32_t dpi);
// A photograph-like page: smooth colour gradients, no flat paper.
ImageRecord makePhotoPage(int32_t width, int32_t height, int32_t dpi);

// Runs a program with arguments; its standard output, exit code in *status.
std::string runTool(const std::string& program, const std::vector<std::string>& args,
                    int* status = nullptr);
bool havePdfTools();

struct PdfPageSize {
    double width = 0, height = 0;  // points
};
int pdfPageCount(const std::filesystem::path& pdf);
std::vector<PdfPageSize> pdfPageSizes(const std::filesystem::path& pdf);
// Page `page` rendered by pdftoppm at dpi; an empty record when it fails.
ImageRecord renderWithPdftoppm(const std::filesystem::path& pdf, int page, int dpi,
                               const std::filesystem::path& workDir);

// The image of page `page` as stored in the file (pdfimages), decoded.
ImageRecord extractWithPdfimages(const std::filesystem::path& pdf, int page,
                                 const std::filesystem::path& workDir);

// Share of pixels whose brightness differs by more than `tolerance`, and the
// mean absolute brightness difference in *mean. 1.0 when the sizes differ.
double differingShare(const ImageRecord& a, const ImageRecord& b, int tolerance,
                      double* mean = nullptr);

}  // namespace pelx::imaging::pdftest
