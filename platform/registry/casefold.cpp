/*
 * Builds the upper-case form of a name in one pass. ASCII bytes are mapped directly; any other
 * byte starts a decode, Qt's upper-casing of that single character and, where this changed it, a
 * re-encode. The mapping takes in no locale and no neighbouring characters, so a name folds the
 * same way everywhere.
 */
#include "casefold.h"

#include <QChar>

namespace pelx::registry {
namespace {

// Decodes one UTF-8 sequence at s[i]; returns its length, 0 when invalid.
size_t decodeUtf8(std::string_view s, size_t i, char32_t* cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    size_t len;
    char32_t value;
    if (b0 < 0x80) {
        *cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        value = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        value = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        value = b0 & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the name is invalid; this must be known before the loop
    // reads its bytes.
    if (i + len > s.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (b & 0x3F);
    }
    // Smallest value each length may carry, indexed by length: the bytes C0 AF decode to 0x2F,
    // below the 0x80 a two-byte sequence needs, so this overlong form is refused. Surrogates and
    // values past 0x10FFFF are refused too.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kMin[len] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *cp = value;
    return len;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string foldName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x80) {
            out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
            ++i;
            continue;
        }
        char32_t cp = 0;
        size_t len = decodeUtf8(name, i, &cp);
        // Only one byte is passed over, so a valid character right after a stray byte is still
        // decoded and folded.
        if (len == 0) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        const char32_t upper = QChar::toUpper(cp);
        // Keep the original bytes when the mapping leaves the character as is.
        if (upper == cp)
            out.append(name.substr(i, len));
        else
            appendUtf8(out, upper);
        i += len;
    }
    return out;
}

}  // namespace pelx::registry
