// The profile functions over IniDocument and the ini store.

#include "pelx/profile.h"

#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

#include "inidocument.h"
#include "inistore.h"
#include "pelx/sessiondir.h"

namespace fs = std::filesystem;
using pelx::profile::IniDocument;
using pelx::profile::trimBlanks;

namespace {

std::string_view stripQuotes(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

std::string_view trimTrailing(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// A value longer than the buffer is cut to size-1 and terminated.
DWORD copyString(std::string_view s, char* buf, DWORD size) {
    if (!buf || size == 0)
        return 0;
    const size_t n = std::min<size_t>(s.size(), size - 1);
    std::memcpy(buf, s.data(), n);
    buf[n] = '\0';
    return static_cast<DWORD>(n);
}

// NUL-separated, double-NUL ended. A list that does not fit is cut at size-2
// and ends with two NULs; the result is then size-2.
DWORD copyList(const std::vector<std::string>& items, char* buf, DWORD size) {
    if (!buf || size == 0)
        return 0;
    std::string joined;
    for (const std::string& item : items) {
        joined += item;
        joined += '\0';
    }
    if (joined.size() < size) {
        std::memcpy(buf, joined.data(), joined.size());
        buf[joined.size()] = '\0';
        if (joined.empty() && size >= 2)
            buf[1] = '\0';
        return static_cast<DWORD>(joined.size());
    }
    if (size < 2) {
        buf[0] = '\0';
        return 0;
    }
    std::memcpy(buf, joined.data(), size - 2);
    buf[size - 2] = '\0';
    buf[size - 1] = '\0';
    return size - 2;
}

bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Names that would read back as something else (or break the file) are refused.
bool validSection(std::string_view s) {
    return !hasLineBreak(s) && s.find(']') == std::string_view::npos;
}

bool validKey(std::string_view k) {
    return !k.empty() && !hasLineBreak(k) && k.find('=') == std::string_view::npos &&
           k.front() != '[' && k.front() != ';';
}

bool validLine(std::string_view line) {
    std::string_view t = trimBlanks(line);
    return !hasLineBreak(line) && (t.empty() || t.front() != '[');
}

std::shared_ptr<const IniDocument> load(const char* file) {
    return pelx::profile::loadIni(pelx::profile::resolveIniPath(file ? file : ""));
}

// The file a write goes to: symbolic links followed so that a linked file
// stays linked; the data root is made when a bare name lands there.
fs::path writeTarget(const char* file) {
    fs::path path = pelx::profile::resolveIniPath(file ? file : "");
    if (path.empty())
        return path;
    if (path.parent_path() == pelx::dataRoot() && !pelx::ensureDataRoot())
        return {};
    std::error_code ec;
    fs::path real = fs::weakly_canonical(path, ec);
    return ec ? path : real;
}

bool edit(const char* file, const std::function<bool(IniDocument&)>& change) {
    fs::path path = writeTarget(file);
    return !path.empty() && pelx::profile::editIni(path, change);
}

}  // namespace

DWORD GetPrivateProfileString(const char* section, const char* key, const char* def, char* buf,
                              DWORD size, const char* file) {
    if (!buf || size == 0)
        return 0;
    auto doc = load(file);
    if (!section)
        return copyList(doc->sectionNames(), buf, size);
    if (!key)
        return copyList(doc->keyNames(trimBlanks(section)), buf, size);
    if (const std::string* value = doc->value(trimBlanks(section), trimBlanks(key)))
        return copyString(stripQuotes(*value), buf, size);
    return copyString(trimTrailing(def ? def : ""), buf, size);
}

UINT GetPrivateProfileInt(const char* section, const char* key, int def, const char* file) {
    if (!section || !key)
        return static_cast<UINT>(def);
    auto doc = load(file);
    const std::string* value = doc->value(trimBlanks(section), trimBlanks(key));
    if (!value)
        return static_cast<UINT>(def);
    std::string_view text = trimBlanks(stripQuotes(*value));
    if (text.empty())
        return static_cast<UINT>(def);
    bool negative = false;
    if (text.front() == '-' || text.front() == '+') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Wraps like the 32-bit original; "4294967295" reads as 0xFFFFFFFF.
    UINT result = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        result = result * 10u + static_cast<UINT>(c - '0');
    }
    return negative ? 0u - result : result;
}

DWORD GetPrivateProfileSection(const char* section, char* buf, DWORD size, const char* file) {
    if (!buf || size == 0)
        return 0;
    if (!section)
        return copyList({}, buf, size);
    return copyList(load(file)->sectionEntries(trimBlanks(section)), buf, size);
}

DWORD GetPrivateProfileSectionNames(char* buf, DWORD size, const char* file) {
    if (!buf || size == 0)
        return 0;
    return copyList(load(file)->sectionNames(), buf, size);
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file) {
    if (!section) {
        // Writes go straight to the file, so a flush only forgets cached parses.
        // The original reports FALSE after a flush whatever happened.
        if (!key && !value)
            pelx::profile::flushIniCache();
        return FALSE;
    }
    const std::string_view s = trimBlanks(section);
    if (!key)
        return edit(file, [&](IniDocument& d) { return d.deleteSection(s); }) ? TRUE : FALSE;
    const std::string_view k = trimBlanks(key);
    if (!value)
        return edit(file, [&](IniDocument& d) { return d.deleteKey(s, k); }) ? TRUE : FALSE;
    const std::string_view v = value;
    if (!validSection(s) || !validKey(k) || hasLineBreak(v))
        return FALSE;
    return edit(file, [&](IniDocument& d) { return d.setValue(s, k, v); }) ? TRUE : FALSE;
}

BOOL WritePrivateProfileSection(const char* section, const char* lines, const char* file) {
    if (!section)
        return FALSE;
    const std::string_view s = trimBlanks(section);
    if (!lines)
        return edit(file, [&](IniDocument& d) { return d.deleteSection(s); }) ? TRUE : FALSE;
    std::vector<std::string> list;
    for (const char* p = lines; *p; p += std::strlen(p) + 1) {
        if (!validLine(p))
            return FALSE;
        list.emplace_back(p);
    }
    if (!validSection(s))
        return FALSE;
    return edit(file, [&](IniDocument& d) { return d.replaceSection(s, list); }) ? TRUE : FALSE;
}

DWORD GetProfileString(const char* section, const char* key, const char* def, char* buf,
                       DWORD size) {
    return GetPrivateProfileString(section, key, def, buf, size,
                                   pelx::profile::userProfilePath().c_str());
}

UINT GetProfileInt(const char* section, const char* key, int def) {
    return GetPrivateProfileInt(section, key, def, pelx::profile::userProfilePath().c_str());
}

BOOL WriteProfileString(const char* section, const char* key, const char* value) {
    return WritePrivateProfileString(section, key, value, pelx::profile::userProfilePath().c_str());
}

namespace pelx::profile {

std::string readString(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& def) {
    auto doc = loadIni(resolveIniPath(file));
    const std::string* value = doc->value(trimBlanks(section), trimBlanks(key));
    return value ? std::string(stripQuotes(*value)) : def;
}

bool writeString(const std::string& file, const std::string& section, const std::string& key,
                 const std::string& value) {
    return WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), file.c_str()) ==
           TRUE;
}

}  // namespace pelx::profile
