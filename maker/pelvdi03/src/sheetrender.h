#pragma once
// Turns a sheet in the feeder (an image file page) into the page the
// simulated scanner sees: rows of the sensor's width at the asked resolution
// and depth, with the sheet centred on a white backing.

#include <QImage>
#include <string>
#include <vector>

#include "pagesource.h"

namespace pelx::vdi {

struct RenderedPage {
    PageInfo info;
    std::vector<uint8_t> rows;  // info.height rows of rowBytesFor(width, depth)
};

// The page of one sheet, or a negative status (file missing or damaged).
// Safe on any thread.
LONG renderSheet(const std::string& file, int page, const ScanSettings& settings,
                 RenderedPage* out);

// The same from a picture in memory (for tests and the status window).
LONG renderSheetImage(const QImage& sheet, double dpiX, double dpiY, const ScanSettings& settings,
                      RenderedPage* out);

// Grey/colour rows of a QImage in the delivery layout (1 bit: 1 is black,
// threshold 128 after the contrast; 8: grey; 24: blue, green, red).
void packRows(const QImage& grey8OrRgb, int bitsPerPixel, int contrast, std::vector<uint8_t>* out);

// The contrast curve: 50 leaves values as they are.
uint8_t applyContrast(uint8_t value, int contrast);

}  // namespace pelx::vdi
