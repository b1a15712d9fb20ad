#pragma once
// Small text helpers shared by the configuration library's sources.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pelx/wintypes.h"

namespace pelx::config {

// Copies text into a C buffer of `size` bytes, cut to size-1 and terminated.
// Answers the number of characters copied; nothing is written when size <= 0.
int copyBounded(char* buf, long long size, std::string_view text);

bool equalsNoCase(std::string_view a, std::string_view b);
bool startsWithNoCase(std::string_view text, std::string_view prefix);
bool containsNoCase(std::string_view text, std::string_view part);
std::string toUpper(std::string_view text);

std::string_view trimLeading(std::string_view text);
std::string_view trimTrailing(std::string_view text);
std::string_view trim(std::string_view text);

// Directory and name with exactly one separator between them ('/' here; a
// '\' brought by either side counts as a separator too).
std::string joinDirName(std::string_view dir, std::string_view name);

// Splits at `delim`, each part trimmed.
std::vector<std::string> splitTrimmed(std::string_view text, char delim);

// The named sections of an ini text ("[name]" lines), in file order.
std::vector<std::string> sectionNamesOfIniText(std::string_view text);

}  // namespace pelx::config
