#pragma once
// A look at every shared object of the session, for tools and diagnostics.

#include <string>
#include <vector>

#include "pelelo03_export.h"
#include "pelx/wintypes.h"

namespace pelx::obj {

struct ObjectInfo {
    std::string name;
    DWORD deviceId = 0;
    LONG value = 0;
    int holds = 0;
    int traps = 0;
};

// The live objects, in the order they were made.
PELELO03_EXPORT std::vector<ObjectInfo> listObjects();

}  // namespace pelx::obj
