#pragma once
// The simulated device's pages: sheets leave its feeder one by one, are
// rendered as they are fed, and play out the faults injected for tests.

#include <memory>

#include "device.h"
#include "pagesource.h"

namespace pelx::vdi {

std::unique_ptr<PageSource> makeSimPageSource(std::shared_ptr<Device> device,
                                              const ScanSettings& settings);

// Whether a page that ended with this status failed at the device, so that
// its sheet is still in the feeder (not taken by the receiver or the user).
bool sheetStaysAfter(LONG status);

}  // namespace pelx::vdi
