#pragma once
// The two ways of telling whether this process may write a range of memory.

#include <cstdint>
#include <optional>

namespace pelx::utils {

bool writableInMaps(std::uintptr_t begin, std::uintptr_t end);
std::optional<bool> writableByProbe(std::uintptr_t begin, std::uintptr_t end);

}  // namespace pelx::utils
