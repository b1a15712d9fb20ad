#pragma once
// The invisible text of a page: each recognised word drawn in text render
// mode 3 (neither filled nor stroked) over the place where it appears in the
// image, so that readers can find, select and copy it.

#include <string>

#include "pelx/imaging/pdfwriter.h"

namespace pelx::imaging::pdf {

// The name of the font resource the layer uses.
inline constexpr const char* kTextFontName = "F0";

// Content stream operators for the page's words; empty when it has none.
// Coordinates in points of a page `height` points high, at the page's dpi.
std::string textLayer(const PdfWriter::Page& page, double xDpi, double yDpi, double heightPt);

// A word in the font's single-byte encoding (Latin-1 range; others become
// '?'), as a PDF string literal with its parentheses.
std::string pdfLiteral(const std::string& utf8, std::size_t* characters = nullptr);

// Numbers as PDF wants them: at most 3 decimals, no exponent.
std::string number(double v);

}  // namespace pelx::imaging::pdf
