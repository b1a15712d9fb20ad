#pragma once
// The fax transport loader the start program loads while it runs. Both calls
// are recorded in "fax/pelcas03.log" under the data root. 0 on success.

#include "pelx/wintypes.h"

extern "C" {

LONG MVCASLoad(DWORD reserved);
LONG MVCASUnLoad(DWORD reserved);

}  // extern "C"
