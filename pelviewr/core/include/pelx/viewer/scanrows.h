#pragma once
// The page growing while a scan arrives row by row: the first row's
// geometry, copying each row into the page image, and the checks on what
// another program hands the viewer. No window here.

#include <cstdint>
#include <string>

#include "pelx/imaging/imagerecord.h"

namespace pelx::viewer {

// Answers of the row callback to the device library.
inline constexpr long kRowGoOn = 1;
inline constexpr long kRowCancel = -1911;
inline constexpr long kRowStop = -1935;

// Geometry chosen at the first row. d is the page's nominal resolution (a
// 1728-pixel fax row gives 200); the page starts 12 * d rows high and grows
// by 5 * d / 2 rows. Both stay at least 1 for rows narrower than 9 pixels.
struct FirstRowGeometry {
    int32_t d = 1;
    int32_t initialRows = 12;
    int32_t growthStep = 2;
};
FirstRowGeometry firstRowGeometry(uint32_t rowWidth);

// One row as the device delivers it.
struct ScanRow {
    const uint8_t* data = nullptr;
    uint32_t length = 0;  // bytes claimed by the device
    uint32_t width = 0;   // pixels
    uint32_t bitsPerPixel = 0;
};

// Where the page grows: the image, rows received so far and the step.
struct ScanTarget {
    pelx::imaging::ImageRecord* image = nullptr;
    int32_t rows = 0;
    int32_t growthStep = 0;
};

// Allocates the page for the first row (1-bit pages get white, black).
// Returns the imaging kit's result.
int startScanPage(ScanTarget& target, const ScanRow& row, int32_t xResolution);

// Copies `row` at target.rows, growing the image first when it is full.
// Copies at most the image's row stride whatever length the row claims.
// `grew` tells whether the page was enlarged. Returns the kit's result.
int appendScanRow(ScanTarget& target, const ScanRow& row, bool* grew = nullptr);

// The page cut to the rows received: reallocated when less than half the
// allocation is used, else only its height lowered.
int finishScanPage(ScanTarget& target);

// The start program's parameters: identifier 1 with exactly 40 bytes, from
// the window given with -h. Anything else counts as the user's cancel.
bool acceptScanParameters(uintptr_t sender, uintptr_t launcher, uintptr_t dataId, uint32_t bytes);

// A Windows bitmap file stored top-down (negative height) gets a positive
// height in its header when `write` is set. Returns the height read
// (negative for top-down), 1 for another kind of file, 0 when unreadable.
int32_t fixBitmapHeader(const std::string& path, bool write);

}  // namespace pelx::viewer
