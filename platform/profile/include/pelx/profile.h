#pragma once
// Ini files with the Windows profile-function semantics the product relies on.
//
// Files are UTF-8 (a byte-order mark is accepted). Section and key names are
// compared without regard to case; the first match wins. Values have leading
// and trailing blanks trimmed, and a value wholly enclosed in matching quotes
// loses them on read. Lines starting with ';' are comments. Lines the parser
// does not understand are kept as they are when the file is rewritten. Every
// write goes to a temporary file beside the target and is renamed over it,
// under a lock, so two processes writing keys of one file lose neither. A file
// over 64 MiB is refused: it reads as empty and is never rewritten.
//
// `file` is a path; a bare file name ("oplimit.ini") is looked up by the usual
// ini search: the data root first, then the user profile's directory; a bare
// name that is found in neither is created in the data root. A bare name is
// one without a '/'; it is matched without regard to case.

#include <filesystem>
#include <string>

#include "pelx/wintypes.h"

// Copies the value (or `def` when missing, trailing blanks dropped; null is
// "") into buf, cut to size-1 characters and terminated; returns the number
// of characters copied. A key line without '=' has no value: `def` is read.
// A null section lists every section header in file order (duplicates too), a
// null key the keys of the section that have a value, as NUL-separated lists
// ending in a double NUL; a list that with its final NUL does not leave a byte
// spare is cut to size-2 characters followed by two NULs and the result is
// size-2. A missing section gives an empty list.
DWORD GetPrivateProfileString(const char* section, const char* key, const char* def, char* buf,
                              DWORD size, const char* file);
// The number at the start of the value: blanks, an optional sign, then "0x"
// and hex digits or decimal digits (a leading zero is not octal); a negative
// number comes back as its two's complement. `def` when the key is missing or
// its value empty, 0 when the value does not start with a number.
UINT GetPrivateProfileInt(const char* section, const char* key, int def, const char* file);
// All "key=value" lines of the section, NUL-separated, double-NUL ended.
DWORD GetPrivateProfileSection(const char* section, char* buf, DWORD size, const char* file);
DWORD GetPrivateProfileSectionNames(char* buf, DWORD size, const char* file);
// Creates the file, section and key as needed; a new key goes after the last
// line of its section. A null value deletes the key, a null key the section
// (the first match only: a later copy then shows through); deleting what is not
// there succeeds and creates nothing. A null section (with null key and value)
// flushes the cache and, as the original, returns FALSE. Returns FALSE when the
// file cannot be locked, read or written (a read-only file is not replaced, nor
// one over 64 MiB), and for names or values that would not read back (a line
// break anywhere, '=' or a leading '[' or ';' in a key, ']' in a section name).
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file);
// Replaces the entries of a section with "key=value" lines given as a
// double-NUL list (creating it when missing); null lines delete the section.
BOOL WritePrivateProfileSection(const char* section, const char* lines, const char* file);

// The same on the user profile, "win.ini" in the data root.
DWORD GetProfileString(const char* section, const char* key, const char* def, char* buf,
                       DWORD size);
UINT GetProfileInt(const char* section, const char* key, int def);
BOOL WriteProfileString(const char* section, const char* key, const char* value);

namespace pelx::profile {

// Where a profile-function `file` argument leads (the usual ini search for a
// bare name).
std::filesystem::path resolveIniPath(const std::string& file);

// The user profile "win.ini" in the data root.
std::filesystem::path userProfilePath();

// Convenience for C++ callers: the value as a std::string (no size limit).
std::string readString(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& def = {});
bool writeString(const std::string& file, const std::string& section, const std::string& key,
                 const std::string& value);

}  // namespace pelx::profile
