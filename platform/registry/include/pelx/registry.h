#pragma once
// The product's HKEY_LOCAL_MACHINE tree: a file-backed registry under the data
// root ("registry.reg"), with the Windows call shapes and status codes.
//
// Key and value names are compared without regard to case and keep the case
// they were created with. The file is one human-readable text file, rewritten
// atomically under a lock on every change, and re-read when another process
// changed it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pelx/wintypes.h"

struct RegKeyHandle;
using HKEY = RegKeyHandle*;
using REGSAM = DWORD;

inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(uintptr_t{0x80000002});

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_WRITE_FAULT = 29;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Sub keys are separated by '\' (a '/' is accepted as well).
LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD options, REGSAM access, HKEY* result);
LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved, char* keyClass, DWORD options,
                    REGSAM access, void* security, HKEY* result, DWORD* disposition);
LONG RegCloseKey(HKEY key);
// Windows rules: data null asks only for type and size; a buffer too small
// gives ERROR_MORE_DATA with *cbData set to the size needed. String values
// come with their terminating NUL counted.
LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data,
                     DWORD* cbData);
LONG RegSetValueEx(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data,
                   DWORD cbData);
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* cchName, DWORD* reserved,
                  char* keyClass, DWORD* cchClass, void* lastWriteTime);
LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* cchName, DWORD* reserved, DWORD* type,
                  BYTE* data, DWORD* cbData);
LONG RegDeleteValue(HKEY key, const char* valueName);
// Deletes a key with everything under it.
LONG RegDeleteKey(HKEY key, const char* subKey);

namespace pelx::registry {

// The registry file in the data root.
std::filesystem::path registryPath();

struct Value {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// Convenience for C++ callers, by full path below HKEY_LOCAL_MACHINE.
std::optional<std::string> readString(const std::string& keyPath, const std::string& valueName);
std::optional<DWORD> readDword(const std::string& keyPath, const std::string& valueName);
bool writeString(const std::string& keyPath, const std::string& valueName,
                 const std::string& value, DWORD type = REG_SZ);
bool writeDword(const std::string& keyPath, const std::string& valueName, DWORD value);

}  // namespace pelx::registry
