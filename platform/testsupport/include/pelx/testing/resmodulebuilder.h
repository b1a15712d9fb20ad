#pragma once
// Language resource modules made by a test, with just the strings it shows.

#include <filesystem>
#include <map>
#include <string>

#include "pelx/resmodule.h"

namespace pelx::testing {

// Writes a module holding `strings` (id -> text) to `file` and loads it; 0
// when either fails.
HINSTANCE loadStringModule(const std::filesystem::path& file,
                           const std::map<UINT, std::string>& strings);

}  // namespace pelx::testing
