#pragma once
// The documents the engines write: plain text, RTF, HTML and a word-processor
// file (WordprocessingML), new or with pages added to a document written
// before.

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "recognizer.h"

namespace pelx::ocrengine {

enum class DocumentFormat { Text, Rtf, Html, WordProcessor };

// By the extension of the output file: "rtf", "htm"/"html", "doc"/"hwp" (a
// word-processor file), anything else plain text.
DocumentFormat formatForExtension(const std::filesystem::path& output);

// The whole document holding `pages`.
std::string renderDocument(DocumentFormat format, std::span<const PageText> pages);

// The document `existing` (as rendered before) with `pages` added at its end,
// each new page after a page break. Text that does not end the way this
// format's documents end gets the pages appended as they are.
std::string appendToDocument(DocumentFormat format, const std::string& existing,
                             std::span<const PageText> pages);

// Writes `pages` to `output`, replacing it, or with `append` adding them to
// what it holds (a missing or empty file is made new). Atomic: a failure
// leaves the old file as it was.
bool writeDocument(const std::filesystem::path& output, DocumentFormat format,
                   std::span<const PageText> pages, bool append, std::string* error);

}  // namespace pelx::ocrengine
