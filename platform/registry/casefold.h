#pragma once
// Key and value names are compared without regard to case, as the Windows
// registry compares them: each character is mapped to its upper case (a
// one-to-one mapping), so "Language" and "LANGUAGE" name one value.

#include <string>
#include <string_view>

namespace pelx::registry {

// The form under which a name is compared and sorted. Bytes that are not
// valid UTF-8 are kept as they are, so two different names never fold into
// one by accident.
std::string foldName(std::string_view name);

}  // namespace pelx::registry
