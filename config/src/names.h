#pragma once
// Pure rules of the product configuration: file names, language sections,
// module entries, model IDs, number and hex texts.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pelx/wintypes.h"

namespace pelx::config {

// "pelsci03" -> "pel00003.ind", "pelvwrx" -> "pel000.ind"; empty when the
// base name before its first dot has five characters or fewer. A shared
// library's "lib" prefix is not part of the product's module name.
std::string indirectionFileName(std::string_view moduleFileName);

// The language section of the global strings for a three-letter language
// code (empty code: the language could not be read), from the sections of
// the ini file.
std::string chooseLanguageSection(const std::vector<std::string>& sectionNames,
                                  std::string_view languageCode);

WORD modelIdOfName(std::string_view name);

struct ParsedModuleEntry {
    std::string shortName;
    long nameFormat = 0;  // N after "short:"
    std::string formatArg;
    std::string directory;
    std::string resourceKey;
    long resourceFlag = 0;  // M after "key:"
};
ParsedModuleEntry parseModuleEntry(std::string_view value);

// Applies a format that holds "%s" conversions (and "%%") to the arguments,
// one after the other. Other conversions are copied as text, never
// interpreted: a format from an ini file cannot read beyond its arguments.
std::string formatWithStrings(std::string_view format, const std::vector<std::string>& args);

// The module's file name from its entry and the "ModNameFmt" value.
std::string moduleFileNameOf(const ParsedModuleEntry& entry, std::string_view modNameFormat);

// Two upper-case hex digits per byte.
std::string hexEncode(std::span<const BYTE> bytes);
// Pairs of hex digits (either case) back to bytes, at most out.size(); stops
// at the first character that is not a digit pair. Bytes decoded.
size_t hexDecode(std::string_view text, std::span<BYTE> out);

// "0x1F" (second character 'x') hexadecimal, at most 8 digits; otherwise a
// signed decimal number (leading digits; 0 when there are none).
long parseNumberText(std::string_view text);

WORD encodeDerivative(long derivative, DWORD deviceId);
WORD decodeDerivative(long stored, DWORD deviceId);

// A "Language" value that may be appended to a file name: no path separator,
// no "..", not empty.
bool isSafeLanguageValue(std::string_view value);

}  // namespace pelx::config
