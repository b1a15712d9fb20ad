// The profile functions over IniDocument and the ini store.

#include "pelx/profile.h"

#include <cstring>
#include <exception>
#include <functional>
#include <string_view>
#include <system_error>
#include <vector>

#include "inidocument.h"
#include "inistore.h"
#include "pelx/sessiondir.h"
#include "pelx/text.h"
#include "pelx/textbuffer.h"

namespace fs = std::filesystem;
using pelx::profile::IniDocument;
using pelx::profile::kIniBlanks;

namespace {

// Takes off one matching pair only: "'a'" in double quotes becomes 'a' with its single quotes. A
// lone quote character is too short to be a pair and stays.
std::string_view stripQuotes(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

int digitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Larger than either base, so any other character ends the number in parseProfileInt.
    return 99;
}

// Blanks, a sign, then "0x" and hex digits or decimal digits (a leading zero
// is not octal); the first other character ends the number. Wraps like the
// 32-bit original: "4294967295" reads as 0xFFFFFFFF.
UINT parseProfileInt(std::string_view text, int def) {
    text = pelx::trimLeading(text, " \t");
    if (text.empty())
        return static_cast<UINT>(def);
    bool negative = false;
    if (text.front() == '-' || text.front() == '+') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    UINT base = 10;
    // The prefix counts only with a hex digit after it. "0x1F" gives 1 * 16 + 15 = 31, while "0xg"
    // stays decimal and gives 0, stopping at the 'x'. The size test must come first, since text[2]
    // is read.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
        digitValue(text[2]) < 16) {
        base = 16;
        text.remove_prefix(2);
    }
    UINT result = 0;
    for (char c : text) {
        const int digit = digitValue(c);
        if (digit >= static_cast<int>(base))
            break;
        // Unsigned arithmetic wraps by definition, so "4294967296" gives 0 where a signed result
        // would be undefined behaviour.
        result = result * base + static_cast<UINT>(digit);
    }
    // Subtracting from an unsigned zero gives the two's complement: "-1" becomes 0xFFFFFFFF. A
    // sign with no digits after it gives 0, not def.
    return negative ? 0u - result : result;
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

// Blank lines, comments and keys without '=' pass. A line starting with '[' would become a header
// and split the section on the next parse, so it is refused even behind leading blanks.
bool validLine(std::string_view line) {
    std::string_view t = pelx::trim(line, kIniBlanks);
    return !hasLineBreak(line) && (t.empty() || t.front() != '[');
}

// A null file becomes the empty path, which cannot be opened and so reads as an empty document.
std::shared_ptr<const IniDocument> load(const char* file) {
    return pelx::profile::loadIni(pelx::profile::resolveIniPath(file ? file : ""));
}

// The file a write goes to: symbolic links followed so that a linked file
// stays linked; the data root is made when a bare name lands there.
fs::path writeTarget(const char* file) {
    fs::path path = pelx::profile::resolveIniPath(file ? file : "");
    if (path.empty())
        return path;
    // An empty path tells edit that there is nowhere to write, and the call then fails without
    // taking a lock.
    if (path.parent_path() == pelx::dataRoot() && !pelx::ensureDataRoot())
        return {};
    std::error_code ec;
    // The write replaces its target by a rename, which would put a plain file in place of a link;
    // the weak form also accepts a file that does not exist yet. If resolving fails, the path is
    // used as it stands.
    fs::path real = fs::weakly_canonical(path, ec);
    return ec ? path : real;
}

// The change runs before this returns, so the callers' lambdas may hold views into their own
// arguments by reference.
bool edit(const char* file, const std::function<bool(IniDocument&)>& change) {
    fs::path path = writeTarget(file);
    return !path.empty() && pelx::profile::editIni(path, change);
}

}  // namespace

DWORD GetPrivateProfileString(const char* section, const char* key, const char* def, char* buf,
                              DWORD size, const char* file) try {
    if (!buf || size == 0)
        return 0;
    // Holding the document keeps the value pointer below valid even if another thread flushes or
    // replaces the cache entry.
    auto doc = load(file);
    if (!section)
        return static_cast<DWORD>(pelx::copyList(doc->sectionNames(), buf, size));
    if (!key)
        return static_cast<DWORD>(
            pelx::copyList(doc->keyNames(pelx::trim(section, kIniBlanks)), buf, size));
    // A key present with an empty value is still found and gives "", not def; only a null pointer
    // leads to the default.
    if (const std::string* value =
            doc->value(pelx::trim(section, kIniBlanks), pelx::trim(key, kIniBlanks)))
        return static_cast<DWORD>(pelx::copyText(stripQuotes(*value), buf, size));
    return static_cast<DWORD>(pelx::copyText(pelx::trimTrailing(def ? def : "", " \t"), buf, size));
} catch (const std::exception&) {  // out of memory
    return 0;
}

UINT GetPrivateProfileInt(const char* section, const char* key, int def, const char* file) try {
    if (!section || !key)
        return static_cast<UINT>(def);
    auto doc = load(file);
    const std::string* value =
        doc->value(pelx::trim(section, kIniBlanks), pelx::trim(key, kIniBlanks));
    if (!value)
        return static_cast<UINT>(def);
    // Trimmed again after the quotes are off, so that a quoted " 12 " reads as 12. A value that is
    // then empty gives def.
    return parseProfileInt(pelx::trim(stripQuotes(*value), kIniBlanks), def);
} catch (const std::exception&) {  // out of memory
    return static_cast<UINT>(def);
}

DWORD GetPrivateProfileSection(const char* section, char* buf, DWORD size, const char* file) try {
    if (!buf || size == 0)
        return 0;
    // No section means an empty list here, not the list of section names that
    // GetPrivateProfileString gives for a null section.
    if (!section)
        return static_cast<DWORD>(pelx::copyList({}, buf, size));
    return static_cast<DWORD>(
        pelx::copyList(load(file)->sectionEntries(pelx::trim(section, kIniBlanks)), buf, size));
} catch (const std::exception&) {  // out of memory
    return 0;
}

DWORD GetPrivateProfileSectionNames(char* buf, DWORD size, const char* file) try {
    if (!buf || size == 0)
        return 0;
    // Uses the same list as GetPrivateProfileString with a null section.
    return static_cast<DWORD>(pelx::copyList(load(file)->sectionNames(), buf, size));
} catch (const std::exception&) {  // out of memory
    return 0;
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file) try {
    if (!section) {
        // Writes go straight to the file, so a flush only forgets cached parses.
        // The original reports FALSE after a flush whatever happened.
        if (!key && !value)
            pelx::profile::flushIniCache();
        return FALSE;
    }
    const std::string_view s = pelx::trim(section, kIniBlanks);
    // Deletes skip the name checks below, as they add no text to the file; a name that matches
    // nothing leaves it unchanged and still gives TRUE.
    if (!key)
        return edit(file, [&](IniDocument& d) { return d.deleteSection(s); }) ? TRUE : FALSE;
    const std::string_view k = pelx::trim(key, kIniBlanks);
    if (!value)
        return edit(file, [&](IniDocument& d) { return d.deleteKey(s, k); }) ? TRUE : FALSE;
    const std::string_view v = value;
    // Checked after trimming and before the file is locked, so a refused name or value leaves the
    // file untouched.
    if (!validSection(s) || !validKey(k) || hasLineBreak(v))
        return FALSE;
    return edit(file, [&](IniDocument& d) { return d.setValue(s, k, v); }) ? TRUE : FALSE;
} catch (const std::exception&) {  // out of memory
    return FALSE;
}

BOOL WritePrivateProfileSection(const char* section, const char* lines, const char* file) try {
    if (!section)
        return FALSE;
    const std::string_view s = pelx::trim(section, kIniBlanks);
    if (!lines)
        return edit(file, [&](IniDocument& d) { return d.deleteSection(s); }) ? TRUE : FALSE;
    std::vector<std::string> list;
    // Each step passes one string and its NUL, and the empty string at the end stops the loop:
    // "a=1\0b=2\0\0" gives two lines. All lines are checked before the edit, so one bad line
    // leaves the whole section as it was.
    for (const char* p = lines; *p; p += std::strlen(p) + 1) {
        if (!validLine(p))
            return FALSE;
        list.emplace_back(p);
    }
    if (!validSection(s))
        return FALSE;
    // An empty list is not a delete: the section loses its entries but its header stays, or is
    // created.
    return edit(file, [&](IniDocument& d) { return d.replaceSection(s, list); }) ? TRUE : FALSE;
} catch (const std::exception&) {  // out of memory
    return FALSE;
}

DWORD GetProfileString(const char* section, const char* key, const char* def, char* buf,
                       DWORD size) {
    // The path is a temporary that lives until the end of the full expression, so its c_str()
    // stays valid throughout the call.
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
    const std::string* value =
        doc->value(pelx::trim(section, kIniBlanks), pelx::trim(key, kIniBlanks));
    // The value is copied out, as the document may go away on return. Here def comes back as
    // given, without the trimming of trailing blanks that GetPrivateProfileString does.
    return value ? std::string(stripQuotes(*value)) : def;
}

bool writeString(const std::string& file, const std::string& section, const std::string& key,
                 const std::string& value) {
    // c_str() is not null, so an empty value is stored as an empty value and an empty key is
    // refused; neither turns into a delete.
    return WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), file.c_str()) ==
           TRUE;
}

}  // namespace pelx::profile
