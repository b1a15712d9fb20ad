#pragma once
// Whole-file writes that never leave a half-written file: the bytes go to a
// temporary file beside the target, are flushed to disk and renamed over it.

#include <filesystem>
#include <string>
#include <string_view>

namespace pelx {

// Replaces (or creates) `target` with `bytes`. An existing file keeps its
// permission bits; a new one gets 0666 less the umask. On failure the target is
// untouched, no temporary file is left, and *error says why.
bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         std::string* error = nullptr);

// Reads a whole file. A missing file gives false with an empty *contents.
bool readWholeFile(const std::filesystem::path& path, std::string* contents,
                   std::string* error = nullptr);

}  // namespace pelx
