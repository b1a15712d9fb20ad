// Typed values in the product's registry sections.

#include <cstdio>
#include <cstring>
#include <vector>

#include "logging.h"
#include "macros.h"
#include "names.h"
#include "pelx/config/regconfig.h"
#include "pelx/namedmutex.h"
#include "regmutex.h"
#include "state.h"
#include "textops.h"

namespace pelx::config {

RegMutexHold::RegMutexHold() : lock_("mvRegMutex", std::chrono::milliseconds(5000)) {
    if (!lock_.owns())
        qCDebug(lcConfig) << "mvRegMutex not had within 5000 ms; going on";
}
RegMutexHold::~RegMutexHold() = default;

// Creates the key when it is missing, so even a read can leave an empty section behind. The caller
// owns the handle and must close it; null means failure.
HKEY openKeyPath(const std::string& path) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                       &key, &disposition) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

namespace {

// Closes the key on whichever return path follows.
struct KeyCloser {
    HKEY key;
    ~KeyCloser() {
        if (key)
            RegCloseKey(key);
    }
};

// The value as text, whatever its stored type: strings as they are, numbers
// in decimal, binary data as hex digits.
std::string valueAsText(DWORD type, const std::vector<BYTE>& data, DWORD size) {
    // Printed unsigned, so 0xFFFFFFFF becomes "4294967295", which parseNumberText turns back into
    // -1. A value with fewer than four bytes falls through and is treated as text.
    if (type == REG_DWORD && size >= 4) {
        DWORD v;
        std::memcpy(&v, data.data(), 4);
        return std::to_string(v);
    }
    if (type == REG_BINARY)
        return hexEncode(std::span<const BYTE>(data.data(), size));
    std::string s(reinterpret_cast<const char*>(data.data()), size);
    // Drops the stored terminator and whatever follows it; of a list of strings, just the first
    // remains.
    if (const size_t nul = s.find('\0'); nul != std::string::npos)
        s.resize(nul);
    return s;
}

// Asks for the size first, then for the data. The output is written on success alone, so a failed
// attempt leaves the caller's text as it was.
LONG queryText(HKEY key, const char* name, std::string* out) {
    DWORD type = 0, size = 0;
    LONG rc = RegQueryValueEx(key, name, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS)
        return rc;
    // The extra byte keeps the buffer pointer valid for a value of size zero.
    std::vector<BYTE> data(size + 1);
    rc = RegQueryValueEx(key, name, nullptr, &type, data.data(), &size);
    if (rc == ERROR_SUCCESS)
        *out = valueAsText(type, data, size);
    return rc;
}

// The format must take an unsigned number and two strings, in that order; the number is passed as
// 0.
void testerNote(const char* format, const char* name, const std::string& value) {
    if (!GetTesterSwitch("GetRegString"))
        return;
    char text[600];
    std::snprintf(text, sizeof text, format, 0u, name, value.c_str());
    qCWarning(lcConfig).noquote() << "GetSimpleRegString:" << text;
}

}  // namespace
}  // namespace pelx::config

using namespace pelx::config;

HKEY OpenRegSection(int section, DWORD deviceID) {
    return openKeyPath(regSectionPath(section, deviceID, false));
}

// On entry size holds the buffer's capacity; on return it holds the bytes used including the
// terminator, so "abc" gives 4, or 0 on failure. ERROR_INVALID_PARAMETER from the query leads to a
// second try and then a search by name, while other errors are returned at once.
LONG GetSimpleRegString(HKEY key, const char* valueName, char* buf, DWORD* size) {
    if (!size)
        return ERROR_INVALID_PARAMETER;
    const DWORD capacity = *size;
    *size = 0;
    if (!buf || capacity == 0)
        return ERROR_INVALID_PARAMETER;
    buf[0] = '\0';
    std::string text;
    LONG rc = queryText(key, valueName, &text);
    if (rc == ERROR_INVALID_PARAMETER) {
        rc = queryText(key, valueName, &text);
        if (rc == ERROR_SUCCESS)
            testerNote("String pointer was 0x%08x\nSecond get of \"%s\"\nreturned \"%s\"",
                       valueName, text);
    }
    if (rc == ERROR_INVALID_PARAMETER) {
        // Find the name without regard to case and ask for that one.
        for (DWORD i = 0;; ++i) {
            char name[512];
            // Set again for each value, because RegEnumValue replaces it with the length of the
            // name it found.
            DWORD n = sizeof name;
            if (RegEnumValue(key, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            if (valueName && equalsNoCase(name, valueName)) {
                // Queries with the spelling found in the registry, not the caller's, and ends the
                // search whether or not that succeeds.
                rc = queryText(key, name, &text);
                if (rc == ERROR_SUCCESS)
                    testerNote("String pointer was 0x%08x\nEnum'ed get of \"%s\"\nreturned \"%s\"",
                               valueName, text);
                break;
            }
        }
        if (rc != ERROR_SUCCESS && GetTesterSwitch("GetRegString")) {
            char note[600];
            std::snprintf(note, sizeof note,
                          "String pointer was 0x%08x\nUnable to get \"%s\" (Len=%ld)", 0u,
                          valueName ? valueName : "", 0L);
            qCWarning(lcConfig).noquote() << "GetSimpleRegString:" << note;
        }
    }
    if (rc != ERROR_SUCCESS)
        return rc;
    *size = static_cast<DWORD>(copyBounded(buf, capacity, text)) + 1;
    return ERROR_SUCCESS;
}

// Returns the text length. A key that cannot be opened, a missing value and an empty text all give
// 0, so callers cannot tell them apart.
int GetRegString(int section, DWORD deviceID, const char* valueName, char* buf, int size) {
    if (!buf || size <= 0)
        return 0;
    buf[0] = '\0';
    const HKEY key = OpenRegSection(section, deviceID);
    if (!key)
        return 0;
    KeyCloser closer{key};
    DWORD n = static_cast<DWORD>(size);
    if (GetSimpleRegString(key, valueName, buf, &n) != ERROR_SUCCESS || n == 0)
        return 0;
    return static_cast<int>(std::strlen(buf));
}

int GetRegStringExpanded(int section, DWORD deviceID, const char* valueName, char* buf, int size,
                         DWORD flags) {
    if (GetRegString(section, deviceID, valueName, buf, size) <= 0)
        return 0;
    // Tells the resolver which section and device the text came from. It lives on the stack, so it
    // is valid just for this call.
    REGMACRODATA where{section, deviceID};
    return ExpandMacros(buf, size, flags, RegistryMacroResolver, &where);
}

int SetRegString(int section, DWORD deviceID, const char* valueName, const char* text) {
    if (!text)
        return 0;
    // Taken before the key is opened and, as locals are destroyed in reverse order, released after
    // the key is closed; the whole write happens within the hold.
    RegMutexHold hold;
    const HKEY key = OpenRegSection(section, deviceID);
    if (!key)
        return 0;
    KeyCloser closer{key};
    const DWORD bytes = static_cast<DWORD>(std::strlen(text) + 1);
    if (RegSetValueEx(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes) !=
        ERROR_SUCCESS)
        return 0;
    // The terminator is stored but not counted, so writing an empty text returns 0, the same as a
    // failure.
    return static_cast<int>(bytes - 1);
}

LONG DeleteRegValue(int section, DWORD deviceID, const char* valueName) {
    RegMutexHold hold;
    const HKEY key = OpenRegSection(section, deviceID);
    // Returns 1 when the section cannot be opened; otherwise the registry's own result code is
    // passed on.
    if (!key)
        return 1;
    KeyCloser closer{key};
    return RegDeleteValue(key, valueName);
}

// A missing or empty value gives -1, just like a stored -1, while text without leading digits
// gives 0.
LONG GetRegInt(int section, DWORD deviceID, const char* valueName) {
    char buf[81];
    if (GetRegString(section, deviceID, valueName, buf, sizeof buf) <= 0)
        return -1;
    return static_cast<LONG>(parseNumberText(buf));
}

int SetRegInt(int section, DWORD deviceID, const char* valueName, LONG value) {
    return SetRegString(section, deviceID, valueName, std::to_string(value).c_str());
}

int GetRegBinary(int section, DWORD deviceID, const char* valueName, BYTE* buf, int count) {
    if (!buf || count <= 0)
        return -1;
    // Two digits per byte plus the terminator: 9 characters for a count of 4. Works for hex text
    // as well as for REG_BINARY, which valueAsText has already turned into hex digits.
    std::vector<char> text(2 * static_cast<size_t>(count) + 1);
    if (GetRegString(section, deviceID, valueName, text.data(), static_cast<int>(text.size())) <= 0)
        return -1;
    return static_cast<int>(
        hexDecode(text.data(), std::span<BYTE>(buf, static_cast<size_t>(count))));
}

// Stored as hex text, not as REG_BINARY, and the result counts digits: the bytes 0x1F and 0xA0 are
// written as "1FA0" and give 4. A count of 0 stores an empty text.
int SetRegBinary(int section, DWORD deviceID, const char* valueName, const BYTE* bytes, int count) {
    if (!bytes || count < 0)
        return 0;
    return SetRegString(
        section, deviceID, valueName,
        hexEncode(std::span<const BYTE>(bytes, static_cast<size_t>(count))).c_str());
}

LONG ParseRegNumber(const char* text) {
    return text ? static_cast<LONG>(parseNumberText(text)) : 0;
}
