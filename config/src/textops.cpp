/*
 * Joins path pieces, splits delimited lists and picks the section names out of ini text. The
 * functions share no state and return strings of their own, so a result stays valid after the text
 * passed in is gone.
 */
#include "textops.h"

namespace pelx::config {

static bool isSep(char c) {
    return c == '/' || c == '\\';
}

// With a separator on both sides the directory's is kept: "a\" and "/b" give "a\b". The early
// returns for an empty side also keep back() and front() off empty text.
std::string joinDirName(std::string_view dir, std::string_view name) {
    if (dir.empty())
        return std::string(name);
    if (name.empty())
        return std::string(dir);
    const bool dirSep = isSep(dir.back());
    const bool nameSep = isSep(name.front());
    std::string out(dir);
    if (dirSep && nameSep)
        out.append(name.substr(1));
    else if (dirSep || nameSep)
        out.append(name);
    else
        out.append("/").append(name);
    return out;
}

// Empty parts are kept, so n delimiters give n + 1 parts: "a,,b" gives three, and empty text gives
// one empty part.
std::vector<std::string> splitTrimmed(std::string_view text, char delim) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t pos = text.find(delim, start);
        parts.emplace_back(trim(text.substr(
            start, pos == std::string_view::npos ? std::string_view::npos : pos - start)));
        if (pos == std::string_view::npos)
            break;
        start = pos + 1;
    }
    return parts;
}

std::vector<std::string> sectionNamesOfIniText(std::string_view text) {
    std::vector<std::string> names;
    // Skips a UTF-8 byte order mark; otherwise a header on the first line would not begin with
    // '['.
    size_t start = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = trim(text.substr(start, end - start));
        // Text after the ']' is ignored, and a line without one names no section.
        if (line.size() >= 2 && line.front() == '[') {
            const size_t close = line.find(']');
            if (close != std::string_view::npos)
                names.emplace_back(trim(line.substr(1, close - 1)));
        }
        start = end + 1;
    }
    return names;
}

}  // namespace pelx::config
