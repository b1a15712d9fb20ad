/*
 * Maps result codes to short English texts through one constant table. kitResultText() searches
 * the same span that kitResultTable() hands out, so both see the same entries. The texts are
 * string literals, so callers need not free them.
 */
#include "pelx/imaging/kitresult.h"

#include <array>

namespace pelx::imaging {
namespace {

// The last entry is an end mark with a null text. kitResultTable() leaves it out, so it must stay
// last when codes are added, and the array size must grow with them.
constexpr std::array<KitResultEntry, 20> kTable{{
    {kSuccess, "success"},
    {kErrFailure, "the operation failed"},
    {kErrInvalidParameter, "an argument is out of range"},
    {kErrNoImage, "the image has no pixels"},
    {kErrFileWrite, "the file could not be written (disk full or I/O error)"},
    {kErrNoMemory, "not enough memory"},
    {kErrInvalidImageSize, "the image width or height is invalid"},
    {kErrFileNotFound, "the file does not exist"},
    {kErrFileRead, "the file cannot be read"},
    {kErrImageTooLarge, "the image is too large"},
    {kErrFileCorrupt, "the file is damaged or truncated"},
    {kErrPageNotFound, "the file has no such page"},
    {kErrFileCreate, "the file cannot be created or replaced (read-only or no permission)"},
    {kErrInvalidPalette, "the palette is invalid"},
    {kErrUnsupportedFormat, "the file format is not supported"},
    {kErrUnsupportedDepth, "the format cannot hold that many bits per pixel"},
    {kErrUnsupportedCompression, "the file's compression is not supported"},
    {kErrSinglePageFormat, "the format holds only one page"},
    {kErrUserAbort, "the operation was cancelled"},
    {0, nullptr},
}};

}  // namespace

std::span<const KitResultEntry> kitResultTable() {
    return std::span<const KitResultEntry>(kTable.data(), kTable.size() - 1);
}

// An unknown code gets a general text, so the result is not null.
const char* kitResultText(int code) {
    for (const auto& entry : kitResultTable())
        if (entry.code == code)
            return entry.text;
    return "unknown imaging error";
}

}  // namespace pelx::imaging
