#pragma once
// The user's language as Windows names it, derived from the POSIX locale
// (LC_ALL, then LC_MESSAGES, then LANG): the three-letter abbreviation
// ("DEU", "ENU", "CHT") and the language id (0x0407, 0x0409, 0x0404).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelx {

struct WindowsLanguage {
    std::string_view abbreviation;  // upper case, three letters
    std::uint16_t id;               // LANGID: primary language | sublanguage << 10
};

// The Windows language of a locale name such as "de_DE.UTF-8", "pt_BR" or
// "fr". A known language in an unknown country gives that language's main
// form ("de_IT" -> "DEU"). "C" and "POSIX" give English (United States).
// Empty for a language the table does not know.
std::optional<WindowsLanguage> windowsLanguageFor(std::string_view locale);

// The user's language from the environment; English (United States), "ENU"
// 0x0409, when the locale is unset or unknown.
WindowsLanguage userWindowsLanguage();

// Shorthand for userWindowsLanguage().abbreviation.
std::string userLanguageAbbreviation();

// The locale's measurement system as Windows gives it: 0 metric, 1 U.S.
// (LC_ALL, then LC_MEASUREMENT, then LANG).
int userMeasurementSystem();

}  // namespace pelx
