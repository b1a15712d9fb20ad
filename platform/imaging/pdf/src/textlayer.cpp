#include "textlayer.h"

#include <cmath>
#include <cstdio>

namespace pelx::imaging::pdf {
namespace {

// The layer uses a fixed-pitch standard font, so that a word's width is known
// without font metrics: every glyph is 0.6 em wide.
constexpr double kGlyphWidthEm = 0.6;

// Decodes one UTF-8 sequence at s[i]; returns 0xFFFD for a broken one.
uint32_t nextCodePoint(const std::string& s, std::size_t& i) {
    const auto c = uint8_t(s[i++]);
    if (c < 0x80)
        return c;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (more < 0)
        return 0xFFFD;
    uint32_t cp = c & (0x3F >> more);
    for (; more > 0; --more) {
        if (i >= s.size() || (uint8_t(s[i]) & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (uint8_t(s[i++]) & 0x3F);
    }
    return cp;
}

}  // namespace

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", std::abs(v) < 0.0005 ? 0.0 : v);
    std::string s = buf;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

std::string pdfLiteral(const std::string& utf8, std::size_t* characters) {
    std::string out = "(";
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size(); ++n) {
        uint32_t cp = nextCodePoint(utf8, i);
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp > 0xFF)
            cp = '?';
        if (cp == '(' || cp == ')' || cp == '\\') {
            out += '\\';
            out += char(cp);
        } else if (cp >= 0x80) {
            char oct[8];
            std::snprintf(oct, sizeof oct, "\\%03o", unsigned(cp));
            out += oct;
        } else {
            out += char(cp);
        }
    }
    if (characters)
        *characters = n;
    return out + ")";
}

std::string textLayer(const PdfWriter::Page& page, double xDpi, double yDpi, double heightPt) {
    std::string s;
    for (const PdfTextWord& w : page.words) {
        std::size_t n = 0;
        const std::string literal = pdfLiteral(w.text, &n);
        if (n == 0 || w.width <= 0 || w.height <= 0)
            continue;
        const double size = w.height * 72.0 / yDpi;
        const double widthPt = w.width * 72.0 / xDpi;
        const double scale = 100.0 * widthPt / (double(n) * kGlyphWidthEm * size);
        const double x = w.left * 72.0 / xDpi;
        const double baseline = heightPt - double(w.top + w.height) * 72.0 / yDpi;
        if (s.empty())
            s = "BT\n3 Tr\n";
        s += "/" + std::string(kTextFontName) + " " + number(size) + " Tf " + number(scale) +
             " Tz 1 0 0 1 " + number(x) + " " + number(baseline) + " Tm " + literal + " Tj\n";
    }
    if (!s.empty())
        s += "ET\n";
    return s;
}

}  // namespace pelx::imaging::pdf
