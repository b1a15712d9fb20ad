#pragma once
// Fax scans asked for by command request: the feeder's pages into the fax
// file, then the named export of the named module is called.

#include <string>

#include "pelvdi03.h"

namespace pelx::vdi {

// 1 when the scan was queued (it runs on this thread's message loop), or a
// negative status.
LONG queueFaxScan(const VDIFAXSCANREQUEST& request);

// The text behind a vdiTextToken ("" for none).
std::string textOfToken(DWORD token);

}  // namespace pelx::vdi
