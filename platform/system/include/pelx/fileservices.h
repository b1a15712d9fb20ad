#pragma once
// File and path services with the product's meanings, on Linux paths:
// '/' separates, a Windows "short path" is the canonical path, and paths that
// Windows compares without regard to case are compared by canonical path.
// Nothing here throws.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pelx {

// True when `path` names an existing file or directory (a dangling symbolic
// link does not count).
bool fileExists(const std::filesystem::path& path);
bool directoryExists(const std::filesystem::path& path);

// Size in bytes of a regular file; empty when it is missing or not a file.
std::optional<std::uintmax_t> fileSize(const std::filesystem::path& path);

// Creates the directory `path` (its parent must exist). True when it exists
// as a directory afterwards.
bool ensureDirectory(const std::filesystem::path& path, std::string* error = nullptr);

// Creates `path` and every missing parent. True when it exists as a directory
// afterwards.
bool makePath(const std::filesystem::path& path, std::string* error = nullptr);

// Deletes `path` and, for a directory, everything below it. Symbolic links are
// never followed: a link is removed as a link and what it points to stays
// untouched. A missing path counts as deleted.
bool deleteTree(const std::filesystem::path& path, std::string* error = nullptr);

enum class CreateResult { Created, AlreadyExists, Failed };

// Creates `path` as a new empty file (mode 0666 less the umask), failing when
// anything, even a dangling link, is already there.
CreateResult createNewFile(const std::filesystem::path& path, std::string* error = nullptr);

// `base` and `name` joined with exactly one '/' between them, whatever
// separators either brings ("a/" + "/b" -> "a/b"). An empty side gives the
// other unchanged.
std::string joinPath(std::string_view base, std::string_view name);

// The executable file `program` (a bare name) found first on $PATH, as a
// program start with a search would find it; empty when none is.
std::optional<std::string> findOnPath(std::string_view program);

// The Windows short path of an existing file: its canonical path (absolute,
// links resolved). Empty when the file does not exist.
std::optional<std::filesystem::path> shortPath(const std::filesystem::path& path);

// Whether two paths name the same file: their canonical forms (as far as they
// exist) compared without regard to ASCII case.
bool samePath(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace pelx
