#pragma once
// One scan through the scan library: register, set the parameters, scan,
// wait for the notifications on this thread's event loop, keep the pages.

#include <iosfwd>

#include "scanoptions.h"

namespace pelx::pelscan {

// Prints each kept page file's path on `out` (one a line), messages on `err`.
int runScan(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace pelx::pelscan
