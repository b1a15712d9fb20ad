// Installation language checks, the Chinese OCR engine, and small services.

#include <cstring>

#include "pelsci03.h"
#include "pelx/atoms.h"
#include "pelx/registry.h"

namespace {

// A string value of HKEY_LOCAL_MACHINE read into at most `limit` bytes;
// empty when the key or value is missing or longer.
std::string readLimited(const char* keyPath, const char* value, DWORD limit) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    std::string buf(limit + 1, '\0');
    DWORD size = limit;
    DWORD type = 0;
    const LONG rc =
        RegQueryValueEx(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return {};
    buf.resize(std::min<DWORD>(size, limit));
    if (const auto nul = buf.find('\0'); nul != std::string::npos)
        buf.resize(nul);
    return buf;
}

BOOL languageIs(const char* code) {
    const std::string language =
        readLimited("SOFTWARE\\Marivane\\Pellora Series 910\\Env", "Language", 4);
    return !language.empty() && strcasecmp(language.c_str(), code) == 0 ? TRUE : FALSE;
}

}  // namespace

extern "C" {

BOOL IsCHT() {
    return languageIs("CHT");
}
BOOL IsCHS() {
    return languageIs("CHS");
}
BOOL IsKorean() {
    return languageIs("KOR");
}
BOOL IsChinese() {
    return IsCHT() == 1 || IsCHS() == 1 ? TRUE : FALSE;
}

BOOL IsWintoneInstalled() {
    return readLimited("SOFTWARE\\Tsinghua Wintone\\TH-OCR\\7.50", "Path", 256).empty() ? FALSE
                                                                                        : TRUE;
}

BOOL DeleteAtomAll(const char* atomName) {
    if (atomName && *atomName)
        pelx::globalDeleteAtomAll(atomName);
    return TRUE;
}

}  // extern "C"
