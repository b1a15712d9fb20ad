#pragma once
// Whole-file writes that never leave a half-written file: the bytes go to a
// temporary file beside the target, are flushed to disk and renamed over it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace pelx {

// Replaces (or creates) `target` with `bytes`. An existing file keeps its
// permission bits; a new one gets 0666 less the umask; one this process may not
// write is refused (EACCES), as a plain write would refuse it. On failure the
// target is untouched, no temporary file is left, errno and *error say why.
//
// The temporary file is named ".NAME.tmp-PID-XXXXXX" and locked (flock) while
// written; temporary files of NAME left by a writer that died are removed at
// the next write of NAME.
bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         std::string* error = nullptr);

// The most a settings file (ini, registry) may hold: far above any real one,
// far below what would exhaust memory.
inline constexpr std::uintmax_t kMaxSettingsFileBytes = 64u << 20;

// Reads a whole file. A missing file gives false with an empty *contents; so
// does one larger than `limit` bytes (EFBIG) or too large for memory (ENOMEM).
bool readWholeFile(const std::filesystem::path& path, std::string* contents,
                   std::string* error = nullptr, std::uintmax_t limit = UINTMAX_MAX);

}  // namespace pelx
