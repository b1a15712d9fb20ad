#pragma once
// How the device's scan settings become SANE options, and how the lines a
// scanner sends become the rows the library hands on.

#include <cstdint>
#include <string>
#include <vector>

#include "pagesource.h"
#include "scanner.h"

namespace pelx::vdi {

struct ScanPlan {
    int scanResolution = 300;  // what the scanner was asked for
    int enlarge = 1;           // the enlargement still to be done here
    bool feeder = false;       // pages come from the scanner's document feeder
};

// Sets mode, depth, resolution, geometry and source, then the device
// record's own options ("name=value;name=value"). A status when the scanner
// refuses what the scan needs.
LONG configureScanner(Scanner& scanner, const ScanSettings& settings, const std::string& extra,
                      ScanPlan* plan);

// Turns scanner lines into rows of the asked depth (with contrast and
// enlargement).
class LineConverter {
public:
    LineConverter(const FrameParameters& frame, const ScanSettings& settings, int enlarge);
    int outputWidth() const;
    size_t outputRowBytes() const;
    // Writes `enlarge` rows of outputRowBytes() bytes, `stride` apart, made
    // from one line of frame.bytesPerLine bytes.
    void convert(const uint8_t* line, uint8_t* out, size_t stride) const;
    // The same appended to a vector.
    void convert(const uint8_t* line, std::vector<uint8_t>* out) const;

private:
    FrameParameters frame_;
    int bits_;
    int contrast_;
    int enlarge_;
    uint8_t curve_[256];
};

// "name=value;name=value" split into pairs; blanks around names and values
// are dropped, empty entries skipped.
std::vector<std::pair<std::string, std::string>> parseOptionList(const std::string& text);

}  // namespace pelx::vdi
