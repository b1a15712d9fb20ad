/*
 * Finds and counts page files in a folder by their names, where a digit from 1 to 6 gives the
 * class. parsePageFolderPath splits the folder from a trailing number, and its result goes to
 * countPageFolderPages and pageFolderFile. Both list the folder afresh and let class 1 add at most
 * one page to the sequence, so that the total and the page numbers agree.
 */
#include "pelx/viewer/pagefolder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace pelx::viewer {
namespace {

bool same(char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) ==
           std::toupper(static_cast<unsigned char>(b));
}

// "CL" digit "PG" three characters "." anything, letters in any case. The class
// digit is returned (0 when the name does not match).
int pageFileClass(const std::string& name) {
    if (name.size() < 10)
        return 0;
    if (!same(name[0], 'C') || !same(name[1], 'L') || !same(name[3], 'P') || !same(name[4], 'G') ||
        name[8] != '.')
        return 0;
    const char c = name[2];
    return (c >= '1' && c <= '6') ? c - '0' : 0;
}

// The page files of the folder in name order, at most `limit` looked at.
std::vector<std::string> pageFiles(const fs::path& folder, size_t limit) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    // Subfolders and other names count towards the limit too, and an error ends the walk with the
    // names found so far.
    for (size_t seen = 0; !ec && it != end && seen < limit; it.increment(ec), ++seen) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        std::string name = it->path().filename().string();
        if (pageFileClass(name))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

PageFolderPath parsePageFolderPath(const std::string& path) {
    PageFolderPath p{path, 0};
    if (path.size() < 5)
        return p;
    // Only a dot among the last four characters counts: "/fax/in.012" gives folder "/fax/in" and
    // number 12. Text after the dot that is not a number gives 0.
    const size_t dot = path.find('.', path.size() - 4);
    if (dot == std::string::npos)
        return p;
    p.classOnePage = std::max(0, std::atoi(path.c_str() + dot + 1));
    p.folder = path.substr(0, dot);
    return p;
}

int countPageFolderPages(const PageFolderPath& where, int onlyClass) {
    int perClass[7] = {};
    for (const std::string& name : pageFiles(where.folder, kPageFolderMaxFiles))
        ++perClass[pageFileClass(name)];
    if (onlyClass >= 1 && onlyClass <= 6)
        return std::min(perClass[onlyClass], kPageFolderMaxCount);
    int total = 0;
    for (int c = 1; c <= 6; ++c)
        total += (c == 1 ? std::min(perClass[1], 1) : perClass[c]);
    return std::min(total, kPageFolderMaxCount);
}

std::optional<fs::path> pageFolderFile(const PageFolderPath& where, int page) {
    if (page < 1)
        return std::nullopt;
    const std::vector<std::string> names = pageFiles(where.folder, kPageFolderMaxFiles);
    int perClass[7] = {};
    for (const std::string& name : names)
        ++perClass[pageFileClass(name)];
    perClass[1] = std::min(perClass[1], 1);
    int n = page;
    for (int c = 1; c <= 6; ++c) {
        // Classes follow each other in order. With three files of class 1 and two of class 2, page
        // 2 passes class 1, which counts once, and becomes number 1 of class 2: "CL2PG001.".
        if (n > perClass[c]) {
            n -= perClass[c];
            continue;
        }
        const int number = (c == 1 && where.classOnePage > 0) ? where.classOnePage : n;
        if (number > 999)
            return std::nullopt;  // names have three digits
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "CL%1dPG%03d.", c, number);
        // Only the nine characters up to the dot are compared; the sort decides which of several
        // extensions comes first.
        for (const std::string& name : names)
            if (name.size() >= 9 && std::equal(prefix, prefix + 9, name.begin(), same))
                return where.folder / name;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace pelx::viewer
