#pragma once
// Registering and unregistering scan clients.

#include "pelsci03.h"

namespace pelx::scan {

// Unregisters the clients this process still has (last first), as unloading
// the library does.
void unregisterRemainingClients();

}  // namespace pelx::scan
