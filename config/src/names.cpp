/*
 * Turns configuration and registry text into names, numbers and bytes, and some of them back into
 * text, without touching files, the registry or shared state. A module entry is first split by
 * parseModuleEntry, and moduleFileNameOf then builds its file name through formatWithStrings.
 * parseNumberText serves the numbers inside entries as well as values that callers read elsewhere.
 * Malformed input does not raise an error: it gives an empty string, zero, a default or a shorter
 * result, so callers must check for those.
 */
#include "names.h"

#include <cctype>

#include "textops.h"

namespace pelx::config {

// Traced for "/opt/libpelsci03.so": the base name up to its first dot is "libpelsci03", dropping
// "lib" leaves "pelsci03", and its first three letters, "000" and the final "03" give
// "pel00003.ind".
std::string indirectionFileName(std::string_view moduleFileName) {
    std::string_view base = moduleFileName;
    if (const size_t slash = base.find_last_of("/\\"); slash != std::string_view::npos)
        base = base.substr(slash + 1);
    std::string_view stem = base.substr(0, base.find('.'));
    // The prefix goes just for names containing ".so", so "library.dll" keeps its "lib"; the
    // length test makes sure something is left.
    if (stem.size() > 3 && stem.substr(0, 3) == "lib" && base.find(".so") != std::string_view::npos)
        stem = stem.substr(3);
    if (stem.size() <= 5)
        return {};
    std::string digits;
    // Both of the last two characters must be digits: "pelsci3" ends in "i3" and gives
    // "pel000.ind".
    const char a = stem[stem.size() - 2], b = stem[stem.size() - 1];
    if (std::isdigit(static_cast<unsigned char>(a)) && std::isdigit(static_cast<unsigned char>(b)))
        digits = {a, b};
    return std::string(stem.substr(0, 3)) + "000" + digits + ".ind";
}

// Tries the exact section, then the code without its last letter, then the ENU section, which is
// returned even if the list lacks it. With "deu" and no DEU section, "Global Strings: DE" also
// accepts "Global Strings: DES". The first match in list order wins.
std::string chooseLanguageSection(const std::vector<std::string>& sectionNames,
                                  std::string_view languageCode) {
    static constexpr std::string_view kPrefix = "Global Strings";
    const std::string fallback = "Global Strings: ENU";
    const std::string code = toUpperAscii(trim(languageCode));
    if (code.empty())
        return fallback;
    std::vector<const std::string*> candidates;
    for (const auto& name : sectionNames)
        if (startsWithNoCase(name, kPrefix))
            candidates.push_back(&name);
    const std::string exact = "Global Strings: " + code;
    for (const auto* name : candidates)
        if (equalsNoCase(*name, exact))
            return *name;
    // The code is not empty here, so the subtraction cannot wrap. A one-letter code skips the
    // search, because its shortened form would match whatever language section came first.
    const std::string shortened = "Global Strings: " + code.substr(0, code.size() - 1);
    if (code.size() > 1)
        for (const auto* name : candidates)
            if (containsNoCase(*name, shortened))
                return *name;
    return fallback;
}

// Adds the name up as little-endian 16-bit words, an odd last byte counting as a low byte: "ABC"
// gives 0x4241 + 0x0043 = 0x4284. The sum wraps at 16 bits, and different names can share an ID.
WORD modelIdOfName(std::string_view name) {
    unsigned sum = 0;
    for (size_t i = 0; i < name.size(); i += 2) {
        const unsigned lo = static_cast<unsigned char>(name[i]);
        const unsigned hi = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0;
        sum += lo | (hi << 8);
    }
    return static_cast<WORD>(sum & 0xFFFF);
}

namespace {
// "text:number" -> text and number (0 when there is no colon or no number).
void splitColonNumber(std::string_view field, std::string* text, long* number) {
    const size_t colon = field.find(':');
    *text = std::string(trim(field.substr(0, colon)));
    *number = colon == std::string_view::npos ? 0 : parseNumberText(trim(field.substr(colon + 1)));
}
}  // namespace

// For example, "abc:1,so,/opt/x,res:2" gives short name "abc" with format 1, argument "so",
// directory "/opt/x" and resource key "res" with flag 2.
ParsedModuleEntry parseModuleEntry(std::string_view value) {
    ParsedModuleEntry e;
    std::vector<std::string> fields = splitTrimmed(value, ',');
    // Padding to four fields keeps the fixed indexes below valid for short entries; fields after
    // the fourth are ignored.
    fields.resize(std::max<size_t>(fields.size(), 4));
    splitColonNumber(fields[0], &e.shortName, &e.nameFormat);
    e.formatArg = fields[1];
    e.directory = fields[2];
    splitColonNumber(fields[3], &e.resourceKey, &e.resourceFlag);
    return e;
}

std::string formatWithStrings(std::string_view format, const std::vector<std::string>& args) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                out.push_back('%');
                ++i;
                continue;
            }
            if (format[i + 1] == 's') {
                if (next < args.size())
                    out.append(args[next]);
                // Counted even when the arguments have run out, so a surplus "%s" simply vanishes
                // from the result.
                ++next;
                ++i;
                continue;
            }
        }
        out.push_back(format[i]);
    }
    return out;
}

// The configured format applies when the entry's number is nonzero and the format is not empty;
// otherwise the short name stands alone. With "lib%s", "abc" and argument "so", the format becomes
// "lib%s.%s" and the name "libabc.so".
std::string moduleFileNameOf(const ParsedModuleEntry& entry, std::string_view modNameFormat) {
    std::string format = entry.nameFormat != 0 && !modNameFormat.empty()
                             ? std::string(modNameFormat)
                             : std::string("%s");
    if (entry.formatArg.empty())
        return formatWithStrings(format, {entry.shortName});
    return formatWithStrings(format + ".%s", {entry.shortName, entry.formatArg});
}

std::string hexEncode(std::span<const BYTE> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (BYTE b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0xF]);
    }
    return out;
}

static int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// An unpaired last digit is dropped: "1AB" decodes to the single byte 0x1A.
size_t hexDecode(std::string_view text, std::span<BYTE> out) {
    size_t n = 0;
    for (size_t i = 0; i + 1 < text.size() && n < out.size(); i += 2) {
        const int hi = hexValue(text[i]), lo = hexValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            break;
        out[n++] = static_cast<BYTE>((hi << 4) | lo);
    }
    return n;
}

// Results pass through 32 bits and come out signed, so "0xFFFFFFFF" and "4294967295" both give -1.
long parseNumberText(std::string_view text) {
    if (text.size() >= 2 && (text[1] == 'x' || text[1] == 'X')) {
        unsigned long v = 0;
        for (size_t i = 2; i < text.size() && i < 10; ++i) {
            const int d = hexValue(text[i]);
            if (d < 0)
                break;
            v = (v << 4) | static_cast<unsigned>(d);
        }
        return static_cast<long>(static_cast<LONG>(static_cast<DWORD>(v)));
    }
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        v = v * 10 + (text[i] - '0');
        // Stopping once the value exceeds 32 bits keeps v from overflowing, however many digits
        // follow.
        if (v > 0xFFFFFFFFLL)
            break;
    }
    return static_cast<long>(static_cast<LONG>(static_cast<DWORD>(negative ? -v : v)));
}

// The offset is the device ID's last four digits without the final one: ID 91234 gives 123, so
// derivative 2 is stored as 125.
WORD encodeDerivative(long derivative, DWORD deviceId) {
    return static_cast<WORD>((derivative + static_cast<long>((deviceId % 10000) / 10)) & 0xFFFF);
}

// Undoes encodeDerivative if given the same device ID. A stored value below the offset wraps: 5 -
// 123 becomes 65418.
WORD decodeDerivative(long stored, DWORD deviceId) {
    return static_cast<WORD>((stored - static_cast<long>((deviceId % 10000) / 10)) & 0xFFFF);
}

bool isSafeLanguageValue(std::string_view value) {
    return !value.empty() && value.find('/') == std::string_view::npos &&
           value.find('\\') == std::string_view::npos && value.find("..") == std::string_view::npos;
}

}  // namespace pelx::config
