#pragma once
// A small language resource module with the strings the tests show.

#include <filesystem>
#include <map>
#include <string>

#include "pelx/resmodule.h"

namespace pelx::msg::testing {

// Writes a module file holding `strings` and loads it; 0 on failure.
HINSTANCE loadStringModule(const std::filesystem::path& file,
                           const std::map<UINT, std::string>& strings);

}  // namespace pelx::msg::testing
