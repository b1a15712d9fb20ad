#pragma once
// The expansion-flag machinery behind ExpandMacros, GetIniString and
// GetIniParam, on std::string.

#include <string>
#include <string_view>

#include "pelx/config/prodconfig.h"

namespace pelx::config {

// Applies the flags in the product's order: comment cut, macros, trailing
// spaces, leading spaces, quote removal, short path. The result holds at most
// maxLen characters.
std::string applyExpansionFlags(std::string_view text, DWORD flags, MacroResolver resolver,
                                void* data, size_t maxLen);

// Hands a value a resolver found back to the macro caller: expanded again
// with the same resolver (so macros nest, within the depth bound) and copied
// into out. 0 for an empty value.
int deliverResolved(std::string_view value, char* out, int capacity, MacroResolver self,
                    void* data);

// Removes the grouping quotes; a doubled quote inside quotes becomes one.
std::string removeQuotes(std::string_view text);

}  // namespace pelx::config
