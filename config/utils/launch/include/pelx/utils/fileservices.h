#pragma once
// File services of the product's shared library, and version strings of
// program files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "pelx/module.h"
#include "pelx/wintypes.h"

namespace pelx::utils {

// A string of a Windows program file's version resource: the table of the
// first language and code page listed under "\VarFileInfo\Translation"
// ("\StringFileInfo\%08lX\%s"). Empty for files without one (every file that
// is not a Windows program file). Nothing outside the bytes is ever read.
std::optional<std::string> versionStringFromImage(std::span<const std::uint8_t> image,
                                                  const std::string& name);
std::optional<std::string> fileVersionString(const std::filesystem::path& file,
                                             const std::string& name);

}  // namespace pelx::utils

// TRUE when the file can be opened for reading (a directory is no file).
BOOL FileExists(const char* path);
// The size in bytes, -1 when the file is missing.
long long FileSizeOf(const char* path);
// Makes the directory when missing; TRUE when it exists now.
BOOL EnsureDirectory(const char* path);
// Makes the whole path, directory by directory; TRUE when it exists now.
BOOL MakePath(const char* path);
// Deletes a directory tree, files first, then the directories. Symbolic links
// are removed as links; what they point to is never touched.
BOOL DeleteTree(const char* path);
// Loads a library by path; empty on failure.
std::optional<pelx::Module> LoadLibraryInOwnDirectory(const char* path);
// Copies a version string of a file (cut to size - 1 and terminated); its
// length, 0 when the file has none.
int GetFileVersionString(const char* path, const char* name, char* buffer, std::size_t size);
