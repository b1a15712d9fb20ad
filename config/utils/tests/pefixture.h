#pragma once
// Windows program files made byte by byte for the tests: a resource section
// holding a version tree with two string tables (German and English).

#include <cstdint>
#include <vector>

namespace pelx::utils::testing {

using Bytes = std::vector<std::uint8_t>;

void putAt(Bytes& b, std::size_t at, std::uint64_t v, int n);
// The version tree; the English table's "FileVersion" is `fileVersion`, the
// German one's "9.99"; the translation names (lang, codePage).
Bytes versionInfo(std::uint16_t lang, std::uint16_t codePage,
                  const char* fileVersion = "4.00.1234");
// A program file whose resource section holds `info`.
Bytes programImage(const Bytes& info);

}  // namespace pelx::utils::testing
