#pragma once
// The scan library as a TWAIN data source: the entry point the source
// manager calls (through the small loader file installed in the manager's
// folder), and what hosts and tests may ask of it.

#include "pelsci03.h"
#include "pelx/scanformats.h"
#include "pelx/twain/twaintypes.h"

extern "C" {
// Every triplet addressed to the source. No exception leaves it.
PELSCI_API TW_UINT16 DS_Entry(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                              TW_MEMREF data);
}

namespace pelx::twain {

// The number of TWAIN clients listed in the shared area.
PELSCI_CXX_API int twainClientCount();

// The state (4 to 7) of the application's client, 0 when it has none.
PELSCI_CXX_API int twainState(const TW_IDENTITY* application);

// For tests: makes the next MSG_OPENDS fail at one of its steps, as a full
// shared area or a failing window layer would.
enum class OpenFault {
    None,
    RecordLock,      // the record cannot be locked after it was listed
    AfterRegistered  // the hidden window fails after "CreateSession" was registered
};
PELSCI_CXX_API void setOpenFault(OpenFault fault);

}  // namespace pelx::twain
