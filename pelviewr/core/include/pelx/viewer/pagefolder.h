#pragma once
// Page folders: a folder of page files written by the scan and fax parts of
// the suite, named "CL" + class digit (1-6) + "PG" + three-digit page number +
// "." + extension. The pages of class 1 count as one page; the other classes
// follow in order.

#include <filesystem>
#include <optional>
#include <string>

namespace pelx::viewer {

inline constexpr int kPageFolderMaxCount = 999;   // pages counted at most
inline constexpr int kPageFolderMaxFiles = 6993;  // files looked at for a page

// A page-folder address: the folder and the class-1 page number given by a
// ".n" suffix (0 when none).
struct PageFolderPath {
    std::filesystem::path folder;
    int classOnePage = 0;
};

// Splits "folder[.n]": when the path is at least 5 characters long and a "."
// stands among its last four characters, the text after it is cut off and
// read as a number (0 counts as none).
PageFolderPath parsePageFolderPath(const std::string& path);

// The number of pages of the folder: files "CL?PG???.*" of every class (or of
// `onlyClass` 1-6), at most 999; with every class counted, several class-1
// files count as one page. 0 when the folder holds none (or is no folder).
int countPageFolderPages(const PageFolderPath& where, int onlyClass = 0);

// The file of page `page` (from 1), or nothing.
std::optional<std::filesystem::path> pageFolderFile(const PageFolderPath& where, int page);

}  // namespace pelx::viewer
