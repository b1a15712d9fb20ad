#pragma once
// Text helpers for names and values in files and messages. Case rules are
// ASCII only: every name the product compares is ASCII, and other bytes
// (UTF-8 included) compare as they are, whatever the process locale.

#include <string>
#include <string_view>

namespace pelx {

// Space, tab, CR, LF, vertical tab and form feed.
inline constexpr std::string_view kBlanks = " \t\r\n\v\f";

std::string_view trimLeading(std::string_view text, std::string_view blanks = kBlanks);
std::string_view trimTrailing(std::string_view text, std::string_view blanks = kBlanks);
std::string_view trim(std::string_view text, std::string_view blanks = kBlanks);

char toLowerAscii(char c);
char toUpperAscii(char c);
std::string toLowerAscii(std::string_view text);
std::string toUpperAscii(std::string_view text);

bool equalsNoCase(std::string_view a, std::string_view b);
bool startsWithNoCase(std::string_view text, std::string_view prefix);
bool containsNoCase(std::string_view text, std::string_view part);

}  // namespace pelx
