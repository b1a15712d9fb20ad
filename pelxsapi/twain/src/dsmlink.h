#pragma once
// The way back to the source manager: its entry point and memory functions,
// handed over by DAT_ENTRYPOINT (a source of the current protocol) or found
// in the already loaded manager library (an older source manager).

#include <cstddef>

#include "pelx/twain/twaintypes.h"

namespace pelx::twain {

// DG_CONTROL / DAT_ENTRYPOINT / MSG_SET: false for a record that is too small.
bool setEntryPoints(const TW_ENTRYPOINT* entry);
void clearEntryPoints();

// The manager's DSM_Entry: the one handed over, else the symbol of a loaded
// manager library (never loading one). Null when there is none.
DSMENTRYPROC dsmEntry();

// Memory the application frees: the manager's functions when given, else
// malloc and free. Zero-filled.
TW_HANDLE allocHandle(std::size_t size);
void freeHandle(TW_HANDLE handle);
void* lockHandle(TW_HANDLE handle);
void unlockHandle(TW_HANDLE handle);

}  // namespace pelx::twain
