#pragma once
// Keeping the scanned pages: the library's page files are the client's and
// go when it ends, so each is moved to a name of its own; an image handed
// over in memory is written as a bitmap file.

#include <filesystem>
#include <optional>
#include <string>

namespace pelx::pelscan {

// A free name "scan-YYYYMMDD-HHMMSS-P.ext" (with "-2", "-3" ... when taken)
// for page P in `dir`, and the file moved there. Empty with *error.
std::optional<std::filesystem::path> keepPage(const std::filesystem::path& file,
                                              const std::filesystem::path& dir, int page,
                                              std::string* error);

// Writes a packed device-independent bitmap (header, colour table, bits) as
// a ".bmp" file named as above. Empty with *error for a header that does
// not describe a bitmap.
std::optional<std::filesystem::path> keepMemoryImage(const void* dib,
                                                     const std::filesystem::path& dir, int page,
                                                     std::string* error);

}  // namespace pelx::pelscan
