#pragma once
// The scan parameters of a scan to e-mail, from the "ScanToEmail" section
// of the device ini.

#include <string>

#include "pelsci03.h"

namespace pelx::start {

// The parameters the section asks for. An empty path (no device ini) gives
// the table's defaults: 24-bit colour at 150 dpi, contrast 50, medium
// compression, cropped.
ScnParameters emailScanParameters(const std::string& deviceIni);

}  // namespace pelx::start
