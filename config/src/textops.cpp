#include "textops.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace pelx::config {

int copyBounded(char* buf, long long size, std::string_view text) {
    if (!buf || size <= 0) return 0;
    const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(size - 1));
    if (n) std::memmove(buf, text.data(), n);
    buf[n] = '\0';
    return static_cast<int>(n);
}

static char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

bool containsNoCase(std::string_view text, std::string_view part) {
    if (part.empty()) return true;
    if (part.size() > text.size()) return false;
    for (size_t i = 0; i + part.size() <= text.size(); ++i)
        if (equalsNoCase(text.substr(i, part.size()), part)) return true;
    return false;
}

std::string toUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimLeading(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    return text.substr(i);
}

std::string_view trimTrailing(std::string_view text) {
    size_t n = text.size();
    while (n > 0 && isBlank(text[n - 1])) --n;
    return text.substr(0, n);
}

std::string_view trim(std::string_view text) { return trimTrailing(trimLeading(text)); }

static bool isSep(char c) { return c == '/' || c == '\\'; }

std::string joinDirName(std::string_view dir, std::string_view name) {
    if (dir.empty()) return std::string(name);
    if (name.empty()) return std::string(dir);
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

std::vector<std::string> splitTrimmed(std::string_view text, char delim) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t pos = text.find(delim, start);
        parts.emplace_back(trim(text.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start)));
        if (pos == std::string_view::npos) break;
        start = pos + 1;
    }
    return parts;
}

std::vector<std::string> sectionNamesOfIniText(std::string_view text) {
    std::vector<std::string> names;
    size_t start = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = trim(text.substr(start, end - start));
        if (line.size() >= 2 && line.front() == '[') {
            const size_t close = line.find(']');
            if (close != std::string_view::npos) names.emplace_back(trim(line.substr(1, close - 1)));
        }
        start = end + 1;
    }
    return names;
}

}  // namespace pelx::config
