/*
 * Turns the registry file's text into a Document and back. parseRegistryText goes line by line and
 * gives each value to the key named last; formatRegistryText writes the stored parts out again in
 * a fixed order. Lines that cannot be used are stored rather than dropped: in the preamble before
 * the first key, among a key's unread lines after it, and in the foreign list for trees other than
 * HKEY_LOCAL_MACHINE. Blank lines and the header are not stored but written afresh.
 */
#include "regtext.h"

#include <cstdio>
#include <optional>

#include "casefold.h"
#include "pelx/registry.h"
#include "pelx/text.h"

namespace pelx::registry {
namespace {

// Must be in upper case, because parseKeyPath compares it with a folded name.
constexpr std::string_view kRootName = "HKEY_LOCAL_MACHINE";
// Limit for lines of hex data, not counting the backslash that ends a wrapped one. Quoted text is
// not wrapped.
constexpr size_t kWrapColumn = 78;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The blanks of a line; the '\r' of a CRLF file counts as one.
std::string_view trim(std::string_view s) {
    return pelx::trim(s, " \t\r");
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && foldName(s.substr(0, prefix.size())) == foldName(prefix);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// maxDigits keeps the value in range: 8 digits fill a DWORD, 2 a byte.
std::optional<DWORD> parseHexNumber(std::string_view s, size_t maxDigits) {
    if (s.empty() || s.size() > maxDigits)
        return std::nullopt;
    DWORD v = 0;
    for (char c : s) {
        int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        v = (v << 4) | static_cast<DWORD>(d);
    }
    return v;
}

// "01,02,ff" (blanks and a trailing comma allowed; empty means no bytes).
std::optional<std::vector<BYTE>> parseHexList(std::string_view s) {
    std::vector<BYTE> bytes;
    s = trim(s);
    if (s.empty())
        return bytes;
    for (size_t start = 0;;) {
        size_t comma = s.find(',', start);
        std::string_view token =
            trim(s.substr(start, comma == std::string_view::npos ? s.npos : comma - start));
        const bool last = comma == std::string_view::npos;
        // An empty token passes only at the very end: "01,02," gives two bytes, while "01,,02" is
        // refused as a whole.
        if (token.empty() && last && !bytes.empty())
            break;  // trailing comma
        auto v = parseHexNumber(token, 2);
        if (!v)
            return std::nullopt;
        bytes.push_back(static_cast<BYTE>(*v));
        if (last)
            break;
        start = comma + 1;
    }
    return bytes;
}

struct ParsedValue {
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// Name and '=' of a value line; returns the position of the data, or npos.
size_t parseValueName(std::string_view s, std::string* name) {
    size_t pos = 0;
    if (s.empty())
        return s.npos;
    if (s[0] == '@') {
        name->clear();
        pos = 1;
    } else if (s[0] == '"') {
        if (!unquote(s, &pos, name))
            return s.npos;
    } else {
        return s.npos;
    }
    while (pos < s.size() && isBlank(s[pos]))
        ++pos;
    if (pos >= s.size() || s[pos] != '=')
        return s.npos;
    ++pos;
    while (pos < s.size() && isBlank(s[pos]))
        ++pos;
    return pos;
}

std::optional<ParsedValue> parseValue(std::string_view s) {
    ParsedValue v;
    size_t pos = parseValueName(s, &v.name);
    if (pos == s.npos)
        return std::nullopt;
    std::string_view data = trim(s.substr(pos));
    if (!data.empty() && data[0] == '"') {
        size_t end = 0;
        std::string text;
        // Text after the closing quote makes the whole line unread; otherwise it would be lost on
        // the next write.
        if (!unquote(data, &end, &text) || end != data.size())
            return std::nullopt;
        v.type = REG_SZ;
        v.data.assign(text.begin(), text.end());
        // The quoted form leaves out the NUL that stored strings carry. canQuote, on the writing
        // side, sees to it that there was just this one.
        v.data.push_back(0);
        return v;
    }
    if (startsWithNoCase(data, "dword:")) {
        auto n = parseHexNumber(trim(data.substr(6)), 8);
        if (!n)
            return std::nullopt;
        // Lowest byte first: dword:0000000a becomes 0a 00 00 00.
        v.type = REG_DWORD;
        for (int i = 0; i < 4; ++i)
            v.data.push_back(static_cast<BYTE>(*n >> (8 * i)));
        return v;
    }
    if (startsWithNoCase(data, "hex:")) {
        v.type = REG_BINARY;
        data.remove_prefix(4);
    } else if (startsWithNoCase(data, "hex(")) {
        // In "hex(2):41,00" close is 5, so the type is the one digit at position 4 and the list
        // starts at 7.
        size_t close = data.find("):");
        if (close == data.npos)
            return std::nullopt;
        auto t = parseHexNumber(data.substr(4, close - 4), 8);
        if (!t)
            return std::nullopt;
        v.type = *t;
        data.remove_prefix(close + 2);
    } else {
        return std::nullopt;
    }
    auto bytes = parseHexList(data);
    if (!bytes)
        return std::nullopt;
    v.data = std::move(*bytes);
    return v;
}

// A hex value wrapped over several lines: the line ends with '\' and the next
// one is indented. Returns the joined text and how many lines it took.
std::string joinContinuations(const std::vector<std::string_view>& lines, size_t i, size_t* used) {
    std::string joined(trim(lines[i]));
    *used = 1;
    std::string ignored;
    // Only hex data is joined: a damaged text value that happens to end in a backslash must not
    // swallow the line below it.
    size_t dataPos = parseValueName(joined, &ignored);
    if (dataPos == std::string::npos ||
        !startsWithNoCase(std::string_view(joined).substr(dataPos), "hex"))
        return joined;
    while (!joined.empty() && joined.back() == '\\' && i + *used < lines.size()) {
        std::string_view next = lines[i + *used];
        if (next.empty() || !isBlank(next[0]) || trim(next).empty() || trim(next)[0] == '[')
            break;
        joined.pop_back();
        joined += trim(next);
        ++*used;
    }
    // A wrap with nothing after it (the file was cut there) ends the list.
    if (!joined.empty() && joined.back() == '\\')
        joined.pop_back();
    return joined;
}

// Components of "HKEY_LOCAL_MACHINE\A\B"; false for another tree.
bool parseKeyPath(std::string_view path, std::vector<std::string_view>* parts) {
    size_t sep = path.find('\\');
    std::string_view rootName = path.substr(0, sep);
    if (foldName(rootName) != kRootName)
        return false;
    // The parts are views into the caller's text. The root name alone gives none, which stands for
    // the root key.
    parts->clear();
    while (sep != std::string_view::npos) {
        size_t start = sep + 1;
        sep = path.find('\\', start);
        std::string_view part = path.substr(start, sep == path.npos ? path.npos : sep - start);
        if (!part.empty())
            parts->push_back(part);
    }
    return true;
}

std::vector<std::string_view> splitLines(std::string_view text) {
    // A byte order mark would keep the header or the first key line from being recognised.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (nl == text.npos)
            break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

void hexByte(std::string& out, BYTE b) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
}

bool canQuote(const std::vector<BYTE>& data) {
    // Quoted text is read back with one NUL added, so only data whose sole NUL is its last byte
    // may take that form; "a", NUL, "b", NUL has to go out as hex.
    if (data.empty() || data.back() != 0)
        return false;
    for (size_t i = 0; i + 1 < data.size(); ++i)
        if (data[i] == 0)
            return false;
    return true;
}

void formatKey(const Key& key, std::string& path, bool isRoot, std::string& out) {
    // An empty root needs no section, but any other key gets one even when empty, or it would be
    // gone after the next load.
    if (!isRoot || !key.values().empty() || !key.unreadLines().empty()) {
        out += '[';
        out += path;
        out += "]\n";
        for (const auto& v : key.values()) {
            out += formatValueEntry(v.name, v.type, v.data);
            out += '\n';
        }
        // These must follow the values: a damaged key line among them makes the parser treat all
        // that comes after it, up to the next key, as unread.
        for (const auto& line : key.unreadLines()) {
            out += line;
            out += '\n';
        }
        out += '\n';
    }
    for (const auto& child : key.children()) {
        // One path buffer serves the whole walk: each child's name is appended and cut off again
        // after its subtree.
        const size_t mark = path.size();
        path += '\\';
        path += child->name();
        formatKey(*child, path, false, out);
        path.resize(mark);
    }
}

}  // namespace

std::string quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            // A raw line break would split the entry over two lines of the file.
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    out += '"';
    return out;
}

bool unquote(std::string_view text, size_t* pos, std::string* out) {
    out->clear();
    size_t i = *pos;
    if (i >= text.size() || text[i] != '"')
        return false;
    for (++i; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            *pos = i + 1;
            return true;
        }
        if (c == '\\' && i + 1 < text.size()) {
            char n = text[i + 1];
            // An unknown escape keeps its backslash, as a hand-edited file means it.
            switch (n) {
                case '\\':
                    *out += '\\';
                    // Steps past the escaped character; continue then goes on with the for loop
                    // and skips the plain append below.
                    ++i;
                    continue;
                case '"':
                    *out += '"';
                    ++i;
                    continue;
                case 'n':
                    *out += '\n';
                    ++i;
                    continue;
                case 'r':
                    *out += '\r';
                    ++i;
                    continue;
                default:
                    break;
            }
        }
        *out += c;
    }
    // No closing quote was found: *pos is untouched, but *out holds what was read so far.
    return false;
}

std::string formatValueEntry(std::string_view name, DWORD type, const std::vector<BYTE>& data) {
    std::string out = name.empty() ? std::string("@") : quote(name);
    out += '=';
    // Data that does not suit the short form of its type goes on to the hex form: a REG_SZ with an
    // inner NUL is written as hex(1):, a REG_DWORD of 3 bytes as hex(4):, which keeps both the
    // type and the bytes.
    if (type == REG_SZ && canQuote(data)) {
        out += quote(std::string_view(reinterpret_cast<const char*>(data.data()), data.size() - 1));
        return out;
    }
    if (type == REG_DWORD && data.size() == 4) {
        char buf[16];
        DWORD v = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<DWORD>(data[3]) << 24);
        std::snprintf(buf, sizeof buf, "dword:%08x", v);
        return out + buf;
    }
    if (type == REG_BINARY) {
        out += "hex:";
    } else {
        char buf[24];
        std::snprintf(buf, sizeof buf, "hex(%x):", type);
        out += buf;
    }
    size_t column = out.size();
    for (size_t i = 0; i < data.size(); ++i) {
        const bool last = i + 1 == data.size();
        // A byte takes three columns with its comma, the last one two. After "b"=hex: (8 columns)
        // 23 bytes reach column 77, and a 24th would pass 78, so it starts a new line. The indent
        // is required, as joinContinuations takes only indented lines.
        if (column + (last ? 2 : 3) > kWrapColumn) {
            out += "\\\n  ";
            column = 2;
        }
        hexByte(out, data[i]);
        if (!last)
            out += ',';
        column += last ? 2 : 3;
    }
    return out;
}

Document parseRegistryText(std::string_view text) {
    Document doc;
    const auto lines = splitLines(text);
    Key* current = nullptr;  // null before the first key, and inside another tree
    bool foreign = false;
    bool broken = false;
    bool sawContent = false;
    std::vector<std::string_view> parts;

    auto keepUnread = [&](std::string_view line) {
        ++doc.unreadCount;
        (current ? current->unreadLines() : doc.preamble).emplace_back(line);
    };

    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view raw = lines[i];
        const std::string_view t = trim(raw);
        if (t.empty())
            continue;
        // Only the first line that is not blank can be the header. It is dropped because
        // formatRegistryText writes its own.
        if (!sawContent) {
            sawContent = true;
            if (t == "REGEDIT4" || t.starts_with("Windows Registry Editor Version"))
                continue;
        }
        if (t.front() == '[' && t.back() == ']' && t.size() >= 2) {
            broken = false;
            if (parseKeyPath(t.substr(1, t.size() - 2), &parts)) {
                foreign = false;
                current = &doc.root;
                // Each level is added on the way, so [HKEY_LOCAL_MACHINE\A\B] works without a
                // section for A.
                for (auto part : parts)
                    current = current->addChild(part);
            } else {
                foreign = true;
                current = nullptr;
                doc.foreign.emplace_back(raw);
            }
            continue;
        }
        // Tested before the check for damaged key lines, so that the lines of another tree's
        // section stay together and in order.
        if (foreign) {
            doc.foreign.emplace_back(raw);
            continue;
        }
        // A damaged key line: what follows it up to the next key belongs to
        // a key we cannot name, so it is kept unread rather than given to the
        // key before.
        if (t.front() == '[')
            broken = true;
        if (broken) {
            keepUnread(raw);
            continue;
        }
        if (t.front() == ';') {  // a comment: kept, but not counted as damage
            (current ? current->unreadLines() : doc.preamble).emplace_back(raw);
            continue;
        }
        size_t used = 1;
        std::string joined = joinContinuations(lines, i, &used);
        auto value = current ? parseValue(joined) : std::nullopt;
        if (value) {
            current->setValue(value->name, value->type,
                              normaliseData(value->type, std::move(value->data)));
        } else {
            for (size_t k = 0; k < used; ++k)
                keepUnread(lines[i + k]);
        }
        // The loop adds one itself: after a value of 3 lines, i moves by 2 here.
        i += used - 1;
    }
    return doc;
}

std::string formatRegistryText(const Document& doc) {
    std::string out = "REGEDIT4\n";
    // The preamble goes before any key and the foreign lines after the whole tree, where the next
    // parse sorts them the same way.
    for (const auto& line : doc.preamble) {
        out += line;
        out += '\n';
    }
    out += '\n';
    std::string path(kRootName);
    formatKey(doc.root, path, true, out);
    for (const auto& line : doc.foreign) {
        // Blank lines were dropped on reading, so one is put back before a foreign key line. For
        // the same reason trim(line) has a first character here.
        if (!line.empty() && trim(line).front() == '[' && !out.ends_with("\n\n"))
            out += '\n';
        out += line;
        out += '\n';
    }
    return out;
}

}  // namespace pelx::registry
