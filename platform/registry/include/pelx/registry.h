#pragma once
// The product's HKEY_LOCAL_MACHINE tree: a file-backed registry under the data
// root ("registry.reg"), with the Windows call shapes and status codes.
//
// Key and value names are compared without regard to case and keep the case
// they were created with. The file is one human-readable text file, rewritten
// atomically under a lock on every change, and re-read when another process
// changed it.
//
// An open HKEY names a key by its path, so it stays usable when another
// process rewrote the file; once the key itself is deleted, calls on it give
// ERROR_FILE_NOT_FOUND. A file with damaged lines still loads: what cannot be
// read is kept as it is on the next write, so no other key is lost. A file
// that cannot be read gives ERROR_ACCESS_DENIED, one larger than 64 MiB
// ERROR_FILE_TOO_LARGE, for reads and writes alike (it is never replaced); so
// does a file this process may not write, for writes.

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
constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_FILE_TOO_LARGE = 223;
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

// Sub keys are separated by '\' (a '/' is accepted as well); a null or empty
// sub key opens the key itself. Key names cannot hold a line break.
LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD options, REGSAM access, HKEY* result);
LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved, char* keyClass, DWORD options,
                    REGSAM access, void* security, HKEY* result, DWORD* disposition);
LONG RegCloseKey(HKEY key);
// Windows rules: data null asks only for type and size; a buffer too small
// gives ERROR_MORE_DATA with *cbData set to the size needed. String values
// come with their terminating NUL counted.
LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data,
                     DWORD* cbData);
// A string value is stored with its terminating NUL (added when the caller's
// data has none; REG_MULTI_SZ gets its closing double NUL), so readers always
// get terminated text. Setting a value to what it holds writes nothing.
LONG RegSetValueEx(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data,
                   DWORD cbData);
// Enumeration by index from 0 until ERROR_NO_MORE_ITEMS: sub keys in the
// order of their upper-cased names, values in the order they were created.
// *cchName is the buffer size in characters on entry and the name's length
// on return; a buffer too small gives ERROR_MORE_DATA with *cchName set to
// the size needed (terminating NUL included).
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

// The entry the registry file holds for a value: "name"="text",
// "name"=dword:0000000a, "name"=hex:01,02 ..., "@=..." for the default value.
std::string formatEntry(const std::string& valueName, const Value& value);

// The registry file's text (the empty layout when there is no file yet);
// empty when the file cannot be read.
std::optional<std::string> exportText();

// Convenience for C++ callers, by full path below HKEY_LOCAL_MACHINE.
std::optional<std::string> readString(const std::string& keyPath, const std::string& valueName);
std::optional<DWORD> readDword(const std::string& keyPath, const std::string& valueName);
bool writeString(const std::string& keyPath, const std::string& valueName, const std::string& value,
                 DWORD type = REG_SZ);
bool writeDword(const std::string& keyPath, const std::string& valueName, DWORD value);

}  // namespace pelx::registry
