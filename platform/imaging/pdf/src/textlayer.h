#pragma once
// The invisible text of a page: each recognised word drawn in text render
// mode 3 (neither filled nor stroked) over the place where it appears in the
// image, so that readers can find, select and copy it.
//
// The words are set in fonts of our own that draw nothing (Type 3 fonts with
// empty glyphs, 256 characters each) and map every character to Unicode, so
// that text of any script is found and copied as it was recognised, and no
// reader has to find a font.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "pelx/imaging/pdfwriter.h"

namespace pelx::imaging::pdf {

class TextFonts {
public:
    // Gives every character of the word a code, in order of first use.
    void add(const std::string& utf8);
    std::size_t fontCount() const { return (characters_.size() + 255) / 256; }

    // A word as runs of one font each: font index and codes as a PDF hex string.
    struct Run {
        std::size_t font = 0;
        std::string hex;
    };
    std::vector<Run> runs(const std::string& utf8, std::size_t* characters = nullptr) const;

    // The font dictionary and its ToUnicode map.
    std::string fontDictionary(std::size_t font, int glyphObject, int toUnicodeObject) const;
    std::string toUnicode(std::size_t font) const;

private:
    std::vector<char32_t> characters_;  // index = font * 256 + code
    std::map<char32_t, std::size_t> index_;
};

// The empty glyph every character of the fonts uses.
std::string emptyGlyph();

// Content stream operators for the page's words; empty when it has none.
// Coordinates in points of a page `heightPt` high, at the page's dpi.
std::string textLayer(const PdfWriter::Page& page, const TextFonts& fonts, double xDpi, double yDpi,
                      double heightPt);

// The name of font `index` in the page resources.
std::string fontName(std::size_t index);

// Numbers as PDF wants them: at most 3 decimals, no exponent.
std::string number(double v);

}  // namespace pelx::imaging::pdf
