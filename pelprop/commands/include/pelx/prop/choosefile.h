#pragma once
// The folder the library's file dialogs start in and remember.

#include <string>

namespace pelx::prop {

inline constexpr const char* kNoFolder = "::none::";

// The folder remembered under `key` of "Software Settings" in the product
// ini; the product's image folder before the first choice.
std::string initialFolder(const std::string& productIni, const char* key,
                          const std::string& imageDir);
// Remembers the chosen file's folder under `key`.
bool rememberFolder(const std::string& productIni, const char* key, const std::string& file);

}  // namespace pelx::prop
