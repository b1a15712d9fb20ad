#pragma once
// Turns a sheet in the feeder (an image file page) into the page the
// simulated scanner sees: rows of the sensor's width at the asked resolution
// and depth, with the sheet centred on a white backing. Rendered band by band,
// so a page never exists twice in memory.

#include <QImage>
#include <string>
#include <vector>

#include "pagesource.h"

namespace pelx::vdi {

// The largest picture the device takes as a sheet, decoded.
constexpr qint64 kMaxSheetBytes = 256ll * 1024 * 1024;

// VDI_OK when a picture file can be rendered as a sheet (its decoded size
// within the limit), else VDI_E_FEEDER_JAM: the device cannot take it. Read
// from the file's header only; the same check at load and at scan time.
LONG checkSheetFile(const std::string& file);

class SheetRenderer {
public:
    // Reads the sheet (page from 1), or a negative status: file missing,
    // damaged or beyond the device's limits. Safe on any thread.
    LONG open(const std::string& file, int page, const ScanSettings& settings);
    LONG open(QImage sheet, double dpiX, double dpiY, const ScanSettings& settings);

    const PageInfo& info() const { return info_; }
    // Rows [y, y + target.rows) of the page, rowBytesFor(width, depth) bytes
    // each, in the delivery layout (1 bit: 1 is black, threshold 128 after
    // the contrast; 8: grey; 24: blue, green, red).
    void render(int y, const RowTarget& target);
    // Lets the sheet go once its last rows were rendered.
    void close() { sheet_ = QImage(); }

private:
    ScanSettings settings_;
    PageInfo info_;
    QImage sheet_;
    QRect paper_;  // where the sheet lands, in page pixels (may reach below the page)
    uint8_t curve_[256] = {};
    bool identity_ = true;
    QImage band_;
};

struct RenderedPage {
    PageInfo info;
    std::vector<uint8_t> rows;  // info.height rows of rowBytesFor(width, depth)
};

// The whole page of one sheet at once (benchmarks and tests).
LONG renderSheet(const std::string& file, int page, const ScanSettings& settings,
                 RenderedPage* out);
LONG renderSheetImage(const QImage& sheet, double dpiX, double dpiY, const ScanSettings& settings,
                      RenderedPage* out);

// The contrast curve: 50 leaves values as they are.
uint8_t applyContrast(uint8_t value, int contrast);

}  // namespace pelx::vdi
