#pragma once
// The product's web pages: section "WebPages" of the product ini. Only web
// addresses are opened; a value that names a program, a file or any other
// scheme is never handed to the desktop.

#include <optional>
#include <string>
#include <string_view>

namespace pelx::prop {

// True for an "http://" or "https://" address with a host (scheme in any case).
bool isWebAddress(std::string_view value);

// The expanded value of `key` (at most 255 characters); empty when the
// product ini or the key is missing.
std::optional<std::string> webPageAddress(const std::string& productIni, const char* key);

// Opens the page with the desktop's browser; false when there is no such
// page or its value is no web address.
bool openWebPage(const std::string& productIni, const char* key);

}  // namespace pelx::prop
