#pragma once
// Result codes of the imaging kit. Every kit call returns kSuccess (1) or one
// of the negative codes below; the viewer's error reporter groups them by
// magnitude, so the numbers are part of the interface and never change.

#include <cstdint>
#include <span>

namespace pelx::imaging {

enum KitResult : int {
    kSuccess = 1,
    kErrFailure = -1,                  // the operation failed
    kErrInvalidParameter = -3,         // an argument is out of range
    kErrNoImage = -4,                  // the image has no pixels allocated
    kErrFileWrite = -5,                // writing the file failed (disk full, I/O error)
    kErrNoMemory = -6,                 // not enough memory
    kErrInvalidImageSize = -7,         // width or height is 0 or beyond the kit's limits
    kErrFileNotFound = -8,             // the file does not exist
    kErrFileRead = -9,                 // the file cannot be opened or read
    kErrImageTooLarge = -10,           // the image would need more memory than the kit allows
    kErrFileCorrupt = -11,             // the file is damaged, truncated or its header lies
    kErrPageNotFound = -12,            // the file has no page of that number
    kErrInvalidPalette = -15,          // a palette with too many or too few colours
    kErrFileCreate = -14,              // the file cannot be created (read-only, no permission)
    kErrUnsupportedFormat = -16,       // the file format (number) is not supported
    kErrUnsupportedDepth = -17,        // the format cannot hold that many bits per pixel
    kErrUnsupportedCompression = -18,  // the file uses a compression the kit cannot read
    kErrSinglePageFormat = -19,        // the format holds one page; page N > 1 was asked for
    kErrUserAbort = -29,               // the progress callback asked to stop
};

struct KitResultEntry {
    int code;
    const char* text;
};

// The one table of the kit's result codes and what they mean.
std::span<const KitResultEntry> kitResultTable();

// English text of a result code; unknown codes give "unknown imaging error".
const char* kitResultText(int code);

}  // namespace pelx::imaging
