#pragma once
// Process-wide state of this copy of the configuration library, shared by
// its source files.

#include <string>
#include <utility>
#include <vector>

#include "pelx/config/prodconfig.h"
#include "pelx/registry.h"

namespace pelx::config {

inline constexpr const char* kProductIniFile = "prodinfo.ini";

using StringTable = std::vector<std::pair<std::string, std::string>>;

// Loads the global string table on first use (from the configuration
// module's "prodinfo.ini").
void ensureGlobalStrings();
// Looks a name up in the global table (case-blind, first match).
bool lookupGlobal(std::string_view name, std::string* value);

// The language section of the global strings chosen for an ini file.
std::string languageSectionOf(const std::string& iniPath);

// A section value read raw (flags 0x3500); empty when missing.
std::string readIniRaw(const std::string& iniPath, const std::string& section,
                       const std::string& key);
// A section value through GetIniString with the given flags.
std::string readIniString(const std::string& iniPath, const std::string& section,
                          const std::string& key, DWORD flags, size_t maxLen = 4095);

// The key names of a section (buffer doubled from 256 bytes until the list
// fits).
std::vector<std::string> sectionKeys(const std::string& iniPath, const std::string& section);

// Reads the "Registry Paths" section of this ini file.
void loadRegistryPathsFrom(const std::string& iniPath);

// The key path of a registry section; with literalDevice a device ID of 0
// is not replaced by the default device.
std::string regSectionPath(int section, DWORD deviceID, bool literalDevice);
// The "RegProdBase" piece without its leading backslash.
std::string productBasePiece();
// Opens (creating) a key below HKEY_LOCAL_MACHINE; 0 on failure.
HKEY openKeyPath(const std::string& path);

// Directory of a module's file; empty for an unknown handle.
std::string moduleFilePath(HINSTANCE module);

// The product ini of the module (or of the configuration module for 0);
// empty when it cannot be found.
std::string productIniOf(HINSTANCE module);

}  // namespace pelx::config
