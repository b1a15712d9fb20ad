/*
 * Rules for the files around a document: the name of its base image, the page sizes, what a save
 * dialog proposes and how its answer becomes a type code. The functions work on text and numbers
 * alone and open no file. Paths are split at their last slash and dot by extensionOffset, and
 * compared in lower case, so names differing only in ASCII case count as the same. A save dialog's
 * filter comes from saveAsFilter, and its answer goes to typeFromSaveAs.
 */
#include "pelx/viewer/docrules.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>

#include "pelx/viewer/doctypes.h"

namespace fs = std::filesystem;

namespace pelx::viewer {
namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Entries of a filter string "Desc|pattern|Desc|pattern|...||".
int filterEntries(const std::string& filter) {
    int bars = 0;
    for (size_t i = 0; i < filter.size(); ++i)
        if (filter[i] == '|' && !(i + 1 < filter.size() && filter[i + 1] == '|') &&
            !(i > 0 && filter[i - 1] == '|'))
            ++bars;
    return bars / 2;
}

// The filter string without its closing "||" (or "|").
std::string body(std::string filter) {
    // All closing bars go, so that two lists can be joined with a single one.
    while (!filter.empty() && filter.back() == '|')
        filter.pop_back();
    return filter;
}

constexpr const char* kPdfFilter = "PDF (*.pdf)|*.pdf";

}  // namespace

// The offset is just after the last dot of the file name, or the path's length without one:
// "a/b.tif" gives 4, "a.d/b" gives 5, since a dot in a folder name does not count.
int extensionOffset(std::string_view path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return int(path.size());
    return int(dot + 1);
}

std::string baseImageName(std::string_view savePath, int extOffset, bool coverPage,
                          int bitsPerPixel) {
    const char* ext = coverPage ? (bitsPerPixel == 1 ? "tif" : "jpg") : "dcx";
    // An offset that does not stand right after a "." of the file name is
    // found again from the name.
    if (extOffset <= 0 || extOffset > int(savePath.size()) ||
        savePath[size_t(extOffset) - 1] != '.')
        extOffset = extensionOffset(savePath);
    std::string out(savePath.substr(0, size_t(extOffset)));
    // A name without an extension gets its dot here: "doc" becomes "doc.dcx" for an ordinary
    // document, while "doc." keeps its single dot.
    if (extOffset == int(savePath.size()) && (savePath.empty() || savePath.back() != '.'))
        out += '.';
    return out + ext;
}

bool needsNewBaseImage(std::string_view imagePath, std::string_view openedPath,
                       std::string_view savePath) {
    if (imagePath.empty() || openedPath.empty())
        return true;
    if (lower(savePath) != lower(openedPath))
        return true;
    // Reached only when saving onto the opened file; a new image is then needed only if that file
    // is itself the image.
    return lower(openedPath) == lower(imagePath);
}

int32_t coverPageHeight(int32_t width, int32_t height) {
    if (width <= 0)
        return std::max(1, height);
    // The product is formed in 64 bits so that a tall page cannot overflow it; a very flat page
    // still keeps one row.
    return int32_t(std::max<int64_t>(1, int64_t(height) * kCoverPageWidth / width));
}

// Each axis is scaled by its own resolution, fractions dropped: 1728 pixels at 204 brought to 100
// dpi give 847. An axis without a resolution keeps its pixel count.
PageSize resampledSize(int32_t width, int32_t height, int32_t xRes, int32_t yRes, int32_t dpi) {
    PageSize s{width, height};
    if (dpi <= 0)
        return s;
    if (xRes > 0)
        s.width = int32_t(std::max<int64_t>(1, int64_t(width) * dpi / xRes));
    if (yRes > 0)
        s.height = int32_t(std::max<int64_t>(1, int64_t(height) * dpi / yRes));
    return s;
}

int proposedSaveType(int type, bool scanned, int keptType) {
    if (scanned && type != keptType)
        return kTypeBmp;
    return type;
}

std::string saveNameProposal(std::string_view title) {
    // Without any of these characters the cut is npos and the whole title stays; a title starting
    // with one gives an empty name.
    const auto cut = title.find_first_of("#%;/\\");
    return std::string(title.substr(0, cut));
}

std::string saveAsFilter(int pageCount, const std::string& onePage, const std::string& all,
                         const std::string& morePages) {
    const std::string list = pageCount > 1 ? body(morePages) : body(onePage) + "|" + body(all);
    return list + "|" + kPdfFilter + "||";
}

int pdfFilterIndex(int pageCount, const std::string& onePage, const std::string& all,
                   const std::string& morePages) {
    return pageCount > 1
               ? filterEntries(body(morePages) + "||") + 1
               : filterEntries(body(onePage) + "||") + filterEntries(body(all) + "||") + 1;
}

// The order decides: an annotation extension wins over everything, then PDF by index or extension,
// then the chosen filter. The extension settles the rest only when the filter index names no type.
int typeFromSaveAs(int index, int pageCount, std::string_view chosenPath, int pdfIndex) {
    const int byExtension = typeFromExtension(chosenPath);
    if (byExtension == kTypeAnnotation)
        return kTypeAnnotation;
    if (index == pdfIndex || lower(chosenPath.substr(size_t(extensionOffset(chosenPath)))) == "pdf")
        return kTypePdf;
    const int byIndex = typeFromFilterIndex(index, pageCount);
    return byIndex != kTypeUnknown ? byIndex : byExtension;
}

bool liesInFolder(std::string_view path, std::string_view folder) {
    if (folder.empty())
        return false;
    const fs::path p = fs::path(lower(path)).lexically_normal().parent_path();
    fs::path f = fs::path(lower(folder)).lexically_normal();
    // A folder ending in a slash has an empty last part; dropping it makes "/tmp/" equal to the
    // parent of "/tmp/a.tif". Files in subfolders do not match.
    if (f.has_filename() == false)
        f = f.parent_path();
    return p == f;
}

std::string temporaryBeside(std::string_view target) {
    static std::atomic<unsigned> counter{0};
    const fs::path t(target);
    // The process ID and the counter keep names apart between running processes and between calls;
    // for "/d/a.tif" in process 7 the first is "/d/.~a-7-1.tif".
    const std::string name = ".~" + t.stem().string() + "-" + std::to_string(::getpid()) + "-" +
                             std::to_string(++counter) + t.extension().string();
    return (t.parent_path() / name).string();
}

}  // namespace pelx::viewer
