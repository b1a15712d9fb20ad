/*
 * Builds the fonts and the content stream operators for a page's invisible text. Words are first
 * registered with the fonts, which number each distinct character; the number divided by 256 gives
 * the font and the remainder the code within it. The text layer then looks words up again, so all
 * words must be registered before the first layer is made. Layers, font dictionaries and Unicode
 * maps share this numbering and the fixed glyph width.
 */
#include "textlayer.h"

#include <cmath>
#include <cstdio>

namespace pelx::imaging::pdf {
namespace {

// Every glyph is half an em wide, so that a word's width is known without
// metrics; each word is scaled horizontally to fit its box.
constexpr int kGlyphWidth = 500;  // in 1/1000 em
constexpr double kGlyphWidthEm = kGlyphWidth / 1000.0;

// Decodes one UTF-8 sequence at s[i]; U+FFFD for a broken one.
char32_t nextCodePoint(const std::string& s, std::size_t& i) {
    // The lead byte is consumed in every case, so callers' loops move on even through broken text.
    // The index must be inside the string.
    const auto c = uint8_t(s[i++]);
    if (c < 0x80)
        return c;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (more < 0 || c >= 0xF8)
        return 0xFFFD;
    // Keeps the payload bits of the lead byte: 5, 4 or 3 of them for 1, 2 or 3 following bytes. E2
    // 82 AC starts with 2 and ends as U+20AC.
    char32_t cp = c & (0x3F >> more);
    for (; more > 0; --more) {
        // The byte that breaks the sequence is not consumed, so it is decoded afresh as the start
        // of the next character.
        if (i >= s.size() || (uint8_t(s[i]) & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (uint8_t(s[i++]) & 0x3F);
    }
    return cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000) ? 0xFFFD : cp;
}

std::string hex2(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
    return buf;
}

// UTF-16BE in hex, as ToUnicode maps want it.
std::string utf16Hex(char32_t cp) {
    char buf[16];
    if (cp < 0x10000) {
        std::snprintf(buf, sizeof buf, "%04X", unsigned(cp));
    } else {
        // Characters above U+FFFF become a surrogate pair: U+1F600 leaves F600, which splits into
        // D83D and DE00.
        const char32_t v = cp - 0x10000;
        std::snprintf(buf, sizeof buf, "%04X%04X", unsigned(0xD800 + (v >> 10)),
                      unsigned(0xDC00 + (v & 0x3FF)));
    }
    return buf;
}

}  // namespace

std::string number(double v) {
    char buf[32];
    // Tiny values are set to zero first, as a small negative one would otherwise print as "-0".
    std::snprintf(buf, sizeof buf, "%.3f", std::abs(v) < 0.0005 ? 0.0 : v);
    std::string s = buf;
    // The decimal point stops this loop, so zeros of the whole part survive: 100.000 becomes
    // "100." and then "100".
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

std::string fontName(std::size_t index) {
    return "T" + std::to_string(index);
}

void TextFonts::add(const std::string& utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = nextCodePoint(utf8, i);
        // A character seen before keeps its first number, so codes already handed out never
        // change.
        if (index_.emplace(cp, characters_.size()).second)
            characters_.push_back(cp);
    }
}

std::vector<TextFonts::Run> TextFonts::runs(const std::string& utf8,
                                            std::size_t* characters) const {
    std::vector<Run> out;
    std::size_t n = 0;
    // The count rises for characters left out as well, so it can exceed the number of codes in the
    // runs.
    for (std::size_t i = 0; i < utf8.size(); ++n) {
        const auto it = index_.find(nextCodePoint(utf8, i));
        if (it == index_.end())
            continue;  // not added: left out
        // Character number 300 lies in font 1 with code 44, written as 2C. A change of font starts
        // a new run.
        const std::size_t font = it->second / 256;
        if (out.empty() || out.back().font != font)
            out.push_back({font, ""});
        out.back().hex += hex2(unsigned(it->second % 256));
    }
    if (characters)
        *characters = n;
    return out;
}

std::string TextFonts::fontDictionary(std::size_t font, int glyphObject,
                                      int toUnicodeObject) const {
    const std::size_t first = font * 256;
    // The last font holds only the remainder: with 300 characters font 1 has 44, and /LastChar is
    // 43. The font index must be below fontCount(), or the subtraction wraps around.
    const std::size_t count = std::min<std::size_t>(256, characters_.size() - first);
    const std::string glyph = " " + std::to_string(glyphObject) + " 0 R";
    std::string procs, names, widths;
    for (std::size_t code = 0; code < count; ++code) {
        procs += "/g" + std::to_string(code) + glyph;
        names += " /g" + std::to_string(code);
        widths += std::to_string(kGlyphWidth) + " ";
    }
    return "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 " + std::to_string(kGlyphWidth) +
           " 1000] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << " + procs +
           " >> /Encoding << /Type /Encoding /Differences [0" + names +
           "] >> /FirstChar 0 /LastChar " + std::to_string(count - 1) + " /Widths [" + widths +
           "] /Resources << >> /ToUnicode " + std::to_string(toUnicodeObject) + " 0 R >>";
}

std::string TextFonts::toUnicode(std::size_t font) const {
    const std::size_t first = font * 256;
    const std::size_t count = std::min<std::size_t>(256, characters_.size() - first);
    std::string s =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
    // At most 100 entries a block.
    for (std::size_t start = 0; start < count; start += 100) {
        const std::size_t end = std::min(count, start + 100);
        s += std::to_string(end - start) + " beginbfchar\n";
        for (std::size_t code = start; code < end; ++code)
            s += "<" + hex2(unsigned(code)) + "> <" + utf16Hex(characters_[first + code]) + ">\n";
        s += "endbfchar\n";
    }
    return s + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

std::string emptyGlyph() {
    // The width given to d0 has to match the /Widths entries of the font dictionary.
    return std::to_string(kGlyphWidth) + " 0 d0\n";
}

std::string textLayer(const PdfWriter::Page& page, const TextFonts& fonts, double xDpi, double yDpi,
                      double heightPt) {
    std::string s;
    for (const PdfTextWord& w : page.words) {
        std::size_t n = 0;
        const std::vector<TextFonts::Run> runs = fonts.runs(w.text, &n);
        // Skips words that would divide by zero below or leave nothing to draw.
        if (n == 0 || runs.empty() || w.width <= 0 || w.height <= 0)
            continue;
        const double size = w.height * 72.0 / yDpi;
        const double widthPt = w.width * 72.0 / xDpi;
        // Percentage that stretches the half-em glyphs to the box: 5 characters in a box of 50 by
        // 40 pixels at 200 dpi are 36 points wide at size 14.4, the box is 18, so the scale is 50.
        const double scale = 100.0 * widthPt / (double(n) * kGlyphWidthEm * size);
        const double x = w.left * 72.0 / xDpi;
        // Image rows count down from the top and PDF coordinates up from the bottom, so the box's
        // lower edge becomes the baseline.
        const double baseline = heightPt - double(w.top + w.height) * 72.0 / yDpi;
        if (s.empty())
            s = "BT\n3 Tr\n";
        // Scale and matrix are set anew for each word, since both would otherwise carry over from
        // the word before.
        s += number(scale) + " Tz 1 0 0 1 " + number(x) + " " + number(baseline) + " Tm";
        for (const TextFonts::Run& run : runs)
            s += " /" + fontName(run.font) + " " + number(size) + " Tf <" + run.hex + "> Tj";
        s += "\n";
    }
    if (!s.empty())
        s += "ET\n";
    return s;
}

}  // namespace pelx::imaging::pdf
