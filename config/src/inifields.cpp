// Walking key lists, and binary values as hex text.

#include <string>
#include <vector>

#include "names.h"
#include "pelx/profile.h"
#include "state.h"
#include "textops.h"

using namespace pelx::config;

// keyList holds names ended by a zero each, with an empty name at the end; without that last zero
// the walk would run past the list. Missing and empty keys are skipped. The first nonzero result
// of proc ends the walk and is returned.
int EnumIniFields(const char* iniPath, const char* section, const char* keyList, IniFieldProc proc,
                  void* user) {
    if (!iniPath || !section || !keyList || !proc)
        return 0;
    for (const char* key = keyList; *key; key += std::char_traits<char>::length(key) + 1) {
        const std::string value = readIniRaw(iniPath, section, key);
        if (value.empty())
            continue;
        // proc gets a fresh copy for each key, cut to 255 characters and valid only during the
        // call.
        char buf[256];
        copyBounded(buf, sizeof buf, value);
        if (const int r = proc(user, key, buf, sizeof buf, user))
            return r;
    }
    return 0;
}

int GetIniBinary(const char* section, const char* key, BYTE* buf, int count, const char* iniPath) {
    if (!buf || count <= 0 || !section || !key || !iniPath)
        return 0;
    // Each byte takes two hex digits, so a count of 4 reads up to 8 characters.
    const std::string text =
        readIniString(iniPath, section, key, INI_FLAGS_RAW, 2 * static_cast<size_t>(count));
    return static_cast<int>(hexDecode(text, std::span<BYTE>(buf, static_cast<size_t>(count))));
}

int WriteIniBinary(const char* section, const char* key, const BYTE* bytes, int count,
                   const char* iniPath) {
    if (!bytes || count < 0 || !section || !key || !iniPath)
        return 0;
    const std::string text = hexEncode(std::span<const BYTE>(bytes, static_cast<size_t>(count)));
    // A count of 0 returns 0 even when the write succeeds.
    return WritePrivateProfileString(section, key, text.c_str(), iniPath) ? count : 0;
}
