#pragma once
// Small text helpers shared by the configuration library's sources.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pelx/text.h"
#include "pelx/textbuffer.h"
#include "pelx/wintypes.h"

namespace pelx::config {

// The base library's text helpers, for sources that only import this namespace.
using pelx::containsNoCase;
using pelx::equalsNoCase;
using pelx::startsWithNoCase;
using pelx::toUpperAscii;
using pelx::trim;
using pelx::trimLeading;
using pelx::trimTrailing;

// pelx::copyText for the int sizes of the exported calls: nothing is written
// when size <= 0.
inline int copyBounded(char* buf, long long size, std::string_view text) {
    return size > 0 ? static_cast<int>(copyText(text, buf, static_cast<size_t>(size))) : 0;
}

// Directory and name with exactly one separator between them ('/' here; a
// '\' brought by either side counts as a separator too).
std::string joinDirName(std::string_view dir, std::string_view name);

// Splits at `delim`, each part trimmed.
std::vector<std::string> splitTrimmed(std::string_view text, char delim);

// The named sections of an ini text ("[name]" lines), in file order.
std::vector<std::string> sectionNamesOfIniText(std::string_view text);

}  // namespace pelx::config
