#pragma once
// Searchable PDF documents: the words Tesseract recognises on a page, with
// their boxes, become the page's invisible text layer.

#include <filesystem>
#include <string>
#include <vector>

#include "pelx/imaging/imagerecord.h"
#include "pelx/imaging/pdfwriter.h"

namespace pelx::imaging {

// The words of a page and their boxes in its pixels. `language` is a
// Tesseract language ("eng", "deu+eng"). kErrFailure with *error set when the
// language data is missing or recognition fails.
int recognizeWords(const ImageRecord& page, const std::string& language,
                   std::vector<PdfTextWord>& words, std::string* error = nullptr);

// Adds the page with its recognised words.
int addSearchablePage(PdfWriter& writer, const ImageRecord& page, const std::string& language,
                      std::string* error = nullptr);

// Every page of an image file as a searchable PDF; coded pages keep their
// bytes as in writePdfFromFile.
int writeSearchablePdfFromFile(const std::filesystem::path& in, const std::filesystem::path& out,
                               const std::string& language, std::string* error = nullptr);

}  // namespace pelx::imaging
