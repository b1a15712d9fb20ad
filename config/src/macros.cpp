/*
 * Expands $name$ macros in text and, as flag bits ask, cuts comments, trims, unquotes and resolves
 * paths. applyExpansionFlags runs these steps in a fixed order; ExpandMacros applies it to a
 * caller's buffer, while GetIniParam picks one field from a list without expanding it. Values of
 * macros come from a resolver, which can pass what it found to deliverResolved and so start
 * another round of expansion. A depth counter shared by all calls on a thread ends such recursion.
 */
#include "macros.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "textops.h"

namespace pelx::config {
namespace {

// Nesting of ExpandMacros calls on this thread: resolvers expand what they
// found again, and a macro that refers to itself must end somewhere.
thread_local int tExpansionDepth = 0;

// Counts one level for its scope, also when an exception leaves it. Copying is deleted because
// each copy would count down once more.
struct DepthGuard {
    DepthGuard() { ++tExpansionDepth; }
    ~DepthGuard() { --tExpansionDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

// The delimiter character itself is stored in the masked bits of flags; zero there selects the
// fallback.
char delimiterOf(DWORD flags, char fallback) {
    const char d = static_cast<char>(flags & INI_DELIM_MASK);
    return d ? d : fallback;
}

// With INI_QUOTES a delimiter inside quotes does not count: a";"b;c becomes a";"b. Without the
// flag the cut is made at the first delimiter.
std::string cutComment(std::string_view text, DWORD flags) {
    const char delim = delimiterOf(flags, ';');
    const bool quotes = flags & INI_QUOTES;
    bool inQuote = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (quotes && text[i] == '"')
            inQuote = !inQuote;
        else if (text[i] == delim && !inQuote)
            return std::string(text.substr(0, i));
    }
    return std::string(text);
}

// Replaces each $name$ with the resolver's text. If A resolves to 1, p$A$q becomes p1q; if A is
// unknown, the text stays p$A$q. Replaced text is not scanned again here, so nested macros are the
// resolver's task.
std::string expandNames(std::string_view text, MacroResolver resolver, void* data, size_t maxLen) {
    std::string out;
    size_t i = 0;
    while (i < text.size() && out.size() < maxLen) {
        if (text[i] != '$') {
            out.push_back(text[i++]);
            continue;
        }
        const size_t close = text.find('$', i + 1);
        if (close == std::string_view::npos)
            break;  // a lone '$' drops the rest
        const std::string_view name = text.substr(i + 1, close - i - 1);
        int written = 0;
        if (resolver && !name.empty() && name.size() <= static_cast<size_t>(MACRO_NAME_MAX)) {
            // The resolver writes into the room that is left, never further.
            const size_t room = maxLen - out.size() + 1;
            std::vector<char> slot(room, '\0');
            const std::string nameZ(name);
            written = resolver(nameZ.c_str(), slot.data(), static_cast<int>(room), data);
            if (written < 0)
                written = 0;
            // room includes the terminator. With maxLen 10 and 4 characters written, room is 7 and
            // at most 6 are taken, even if the resolver reports a larger length.
            if (static_cast<size_t>(written) >= room)
                written = static_cast<int>(room - 1);
            out.append(slot.data(), static_cast<size_t>(written));
        }
        // 0 stands for "not resolved", so the macro is kept with both dollar signs. This also
        // covers empty and overlong names.
        if (written == 0)
            out.append(text.substr(i, close - i + 1));
        i = close + 1;
    }
    // A macro kept as text is appended whole and can pass the limit.
    if (out.size() > maxLen)
        out.resize(maxLen);
    return out;
}

// The path must exist, since canonical reports an error otherwise. That case and a result over 256
// characters both give an empty string.
std::string shortPathOf(const std::string& text) {
    std::error_code ec;
    const auto canon = std::filesystem::canonical(text, ec);
    if (ec)
        return {};
    std::string s = canon.string();
    return s.size() > 256 ? std::string() : s;
}

}  // namespace

// A doubled quote inside a quoted part stands for one quote character: "a""b" becomes a"b. Other
// quotes only switch the state and are dropped.
std::string removeQuotes(std::string_view text) {
    std::string out;
    bool inQuote = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '"') {
            out.push_back(text[i]);
        } else if (inQuote && i + 1 < text.size() && text[i + 1] == '"') {
            out.push_back('"');
            ++i;
        } else {
            inQuote = !inQuote;
        }
    }
    return out;
}

// The order matters. Comments are cut before expansion, so a delimiter inside a macro's value does
// not end the text. Trimming follows expansion to catch blanks that a value brought in, and quotes
// go after trimming so that blanks inside them are kept.
std::string applyExpansionFlags(std::string_view text, DWORD flags, MacroResolver resolver,
                                void* data, size_t maxLen) {
    DepthGuard depth;
    std::string s(text);
    if (flags & INI_CUT_COMMENT)
        s = cutComment(s, flags);
    // Beyond the depth limit the text keeps its macros unexpanded, which ends a macro that refers
    // to itself. The other steps still apply.
    if ((flags & INI_EXPAND) && tExpansionDepth <= MACRO_DEPTH_MAX)
        s = expandNames(s, resolver, data, maxLen);
    if (flags & INI_TRIM_TRAILING)
        s = std::string(trimTrailing(s));
    if (flags & INI_TRIM_LEADING)
        s = std::string(trimLeading(s));
    if ((flags & (INI_QUOTES | INI_UNQUOTE)) == (INI_QUOTES | INI_UNQUOTE))
        s = removeQuotes(s);
    if (flags & INI_SHORT_PATH)
        s = shortPathOf(s);
    if (s.size() > maxLen)
        s.resize(maxLen);
    return s;
}

// Common last step of resolvers: expands the value with the same resolver and copies it to out. An
// empty value returns 0 and so counts as unresolved.
int deliverResolved(std::string_view value, char* out, int capacity, MacroResolver self,
                    void* data) {
    if (value.empty() || capacity <= 1)
        return 0;
    const std::string expanded =
        applyExpansionFlags(value, INI_EXPAND, self, data, static_cast<size_t>(capacity - 1));
    return copyBounded(out, capacity, expanded);
}

}  // namespace pelx::config

using namespace pelx::config;

int ExpandMacros(char* buf, int size, DWORD flags, MacroResolver resolver, void* data) {
    if (!buf || size <= 0)
        return 0;
    // Bounds the input in case the caller's text has no terminator. The text is copied before the
    // result is written back, so working in place is fine.
    buf[size - 1] = '\0';
    const std::string result =
        applyExpansionFlags(buf, flags, resolver, data, static_cast<size_t>(size - 1));
    return copyBounded(buf, size, result);
}

// Fields count from 1. In "a,b,,d" field 3 is empty, and asking for field 5 returns 0.
int GetIniParam(const char* list, int index, char* buf, int size, DWORD flags) {
    if (!buf || size <= 0)
        return 0;
    buf[0] = '\0';
    if (!list || index < 1)
        return 0;
    const std::string_view text(list);
    const char delim = delimiterOf(flags, ',');
    const bool quotes = flags & INI_QUOTES;
    int field = 1;
    size_t start = 0;
    bool inQuote = false;
    size_t i = 0;
    // Runs one step past the text so that its end closes the last field. For field 2 of "a,b"
    // start is 2 and i stops at 3, which leaves "b".
    for (; i <= text.size(); ++i) {
        const bool end = i == text.size();
        if (!end && quotes && text[i] == '"') {
            inQuote = !inQuote;
            continue;
        }
        if (end || (text[i] == delim && !inQuote)) {
            if (field == index)
                break;
            if (end)
                return 0;
            ++field;
            start = i + 1;
        }
    }
    std::string_view part = text.substr(start, i - start);
    if (flags & INI_TRIM_TRAILING)
        part = trimTrailing(part);
    if (flags & INI_TRIM_LEADING)
        part = trimLeading(part);
    std::string value(part);
    if ((flags & (INI_QUOTES | INI_UNQUOTE)) == (INI_QUOTES | INI_UNQUOTE))
        value = removeQuotes(value);
    // A field is limited to 255 characters even if buf has more room.
    if (value.size() > 255)
        value.resize(255);
    return copyBounded(buf, size, value);
}
