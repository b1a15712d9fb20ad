#pragma once
// A small language resource module with the strings the tests show.

#include <filesystem>
#include <map>
#include <string>

#include "pelmsg03.h"
#include "pelx/resmodule.h"
#include "pelx/testing/resmodulebuilder.h"
#include "pelx/win/winapi.h"

namespace pelx::msg::testing {

using pelx::testing::loadStringModule;

// The scan library's upload-error status dialog: texts 8758/8762, details
// 8775/8769, notices to `notify` as message 0x40E.
VANTLEMSGREQUEST uploadErrorRequest(HINSTANCE module, HWND notify);

}  // namespace pelx::msg::testing
