/*
 * Parses a "description|patterns||" filter string into FileFilter records, formats a record for
 * Qt, and completes a path that has no extension.
 */
#include "pelx/afx/filterstring.h"

#include <filesystem>

namespace {
// Empty pieces are kept, so descriptions stay at even positions and patterns at odd ones; an empty
// string gives one empty piece.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t pos = s.find(sep, start);
        out.push_back(s.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
        if (pos == std::string::npos)
            return out;
        start = pos + 1;
    }
}
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}
}  // namespace

std::vector<FileFilter> ParseFilterString(const std::string& filter) {
    std::string body = filter;
    // The first double bar ends the list: "Text|*.txt;*.md|All|*.*||" yields two filters, the
    // first with two patterns.
    if (const auto end = body.find("||"); end != std::string::npos)
        body.resize(end);
    std::vector<FileFilter> out;
    if (body.empty())
        return out;
    const auto parts = split(body, '|');
    for (size_t i = 0; i < parts.size(); i += 2) {
        FileFilter f;
        f.description = parts[i];
        if (i + 1 < parts.size())
            for (const auto& p : split(parts[i + 1], ';'))
                if (!trim(p).empty())
                    f.patterns.push_back(trim(p));
        // A description without usable patterns matches everything, so later code finds at least
        // one pattern.
        if (f.patterns.empty())
            f.patterns.push_back("*");
        out.push_back(std::move(f));
    }
    return out;
}

std::string QtNameFilter(const FileFilter& f) {
    std::string pats;
    for (const auto& p : f.patterns) {
        if (!pats.empty())
            pats += ' ';
        // Qt takes "*.*" literally and would hide names without a dot.
        pats += (p == "*.*") ? "*" : p;
    }
    // Qt reads the patterns from the last parentheses: strip any the
    // description already shows.
    std::string desc = f.description;
    // "Text (*.txt)" is cut to "Text" before the real patterns are appended.
    if (const auto open = desc.rfind('('); open != std::string::npos && desc.back() == ')')
        desc = trim(desc.substr(0, open));
    return desc + " (" + pats + ")";
}

std::string ApplyDefaultExtension(const std::string& path, const std::string& defExt,
                                  const FileFilter* chosen) {
    if (path.empty() || std::filesystem::path(path).has_extension())
        return path;
    std::string ext = defExt;
    if (chosen && !chosen->patterns.empty()) {
        const std::string& p = chosen->patterns.front();
        // Only a plain "*.txt" form overrides the default, here with "txt". "*.*" has a wildcard
        // after the dot and leaves defExt in force.
        if (p.size() > 2 && p.rfind("*.", 0) == 0 && p.find_first_of("*?", 2) == std::string::npos)
            ext = p.substr(2);
    }
    // ".txt" and "txt" are both accepted, since the dot is added below.
    if (!ext.empty() && ext[0] == '.')
        ext.erase(0, 1);
    return ext.empty() ? path : path + "." + ext;
}
