/*
 * Turns a POSIX locale name such as "de_AT.UTF-8" into Windows' language abbreviation and id, and
 * tells whether the user's country measures in inches. The locale comes from the environment,
 * under LC_MESSAGES for the language and LC_MEASUREMENT for the units. windowsLanguageFor() looks
 * language and country up in a fixed table, while userMeasurementSystem() needs only the country
 * and does not use the table. Nothing is cached, so a changed environment shows in the next call.
 */
#include "pelx/language.h"

#include "pelx/text.h"

#include <array>
#include <cstdlib>

namespace pelx {
namespace {

// The lookup compares byte for byte with a lower-case language and an upper-case country, so an
// entry written in another case would never match.
struct Entry {
    std::string_view language;  // ISO 639 code, lower case
    std::string_view
        country;  // ISO 3166 code, upper case; the first entry of a language is its main form
    std::string_view abbreviation;
    std::uint16_t id;
};

// Windows' abbreviations and language ids of the languages and countries a
// desktop is likely to run in. Spain's Spanish is the traditional sort.
constexpr std::array kLanguages{
    Entry{"ar", "SA", "ARA", 0x0401}, Entry{"ar", "EG", "ARE", 0x0C01},
    Entry{"bg", "BG", "BGR", 0x0402}, Entry{"ca", "ES", "CAT", 0x0403},
    Entry{"zh", "CN", "CHS", 0x0804}, Entry{"zh", "TW", "CHT", 0x0404},
    Entry{"zh", "HK", "ZHH", 0x0C04}, Entry{"zh", "SG", "ZHI", 0x1004},
    Entry{"zh", "MO", "ZHM", 0x1404}, Entry{"cs", "CZ", "CSY", 0x0405},
    Entry{"da", "DK", "DAN", 0x0406}, Entry{"de", "DE", "DEU", 0x0407},
    Entry{"de", "CH", "DES", 0x0807}, Entry{"de", "AT", "DEA", 0x0C07},
    Entry{"de", "LU", "DEL", 0x1007}, Entry{"de", "LI", "DEC", 0x1407},
    Entry{"el", "GR", "ELL", 0x0408}, Entry{"en", "US", "ENU", 0x0409},
    Entry{"en", "GB", "ENG", 0x0809}, Entry{"en", "AU", "ENA", 0x0C09},
    Entry{"en", "CA", "ENC", 0x1009}, Entry{"en", "NZ", "ENZ", 0x1409},
    Entry{"en", "IE", "ENI", 0x1809}, Entry{"en", "ZA", "ENS", 0x1C09},
    Entry{"en", "IN", "ENN", 0x4009}, Entry{"es", "ES", "ESP", 0x040A},
    Entry{"es", "MX", "ESM", 0x080A}, Entry{"es", "CO", "ESO", 0x240A},
    Entry{"es", "AR", "ESS", 0x2C0A}, Entry{"et", "EE", "ETI", 0x0425},
    Entry{"fa", "IR", "FAR", 0x0429}, Entry{"fi", "FI", "FIN", 0x040B},
    Entry{"fr", "FR", "FRA", 0x040C}, Entry{"fr", "BE", "FRB", 0x080C},
    Entry{"fr", "CA", "FRC", 0x0C0C}, Entry{"fr", "CH", "FRS", 0x100C},
    Entry{"fr", "LU", "FRL", 0x140C}, Entry{"he", "IL", "HEB", 0x040D},
    Entry{"hi", "IN", "HIN", 0x0439}, Entry{"hr", "HR", "HRV", 0x041A},
    Entry{"hu", "HU", "HUN", 0x040E}, Entry{"id", "ID", "IND", 0x0421},
    Entry{"is", "IS", "ISL", 0x040F}, Entry{"it", "IT", "ITA", 0x0410},
    Entry{"it", "CH", "ITS", 0x0810}, Entry{"ja", "JP", "JPN", 0x0411},
    Entry{"ko", "KR", "KOR", 0x0412}, Entry{"lt", "LT", "LTH", 0x0427},
    Entry{"lv", "LV", "LVI", 0x0426}, Entry{"ms", "MY", "MSL", 0x043E},
    Entry{"nb", "NO", "NOR", 0x0414}, Entry{"no", "NO", "NOR", 0x0414},
    Entry{"nn", "NO", "NON", 0x0814}, Entry{"nl", "NL", "NLD", 0x0413},
    Entry{"nl", "BE", "NLB", 0x0813}, Entry{"pl", "PL", "PLK", 0x0415},
    Entry{"pt", "BR", "PTB", 0x0416}, Entry{"pt", "PT", "PTG", 0x0816},
    Entry{"ro", "RO", "ROM", 0x0418}, Entry{"ru", "RU", "RUS", 0x0419},
    Entry{"sk", "SK", "SKY", 0x041B}, Entry{"sl", "SI", "SLV", 0x0424},
    Entry{"sq", "AL", "SQI", 0x041C}, Entry{"sv", "SE", "SVE", 0x041D},
    Entry{"sv", "FI", "SVF", 0x081D}, Entry{"th", "TH", "THA", 0x041E},
    Entry{"tr", "TR", "TRK", 0x041F}, Entry{"uk", "UA", "UKR", 0x0422},
    Entry{"ur", "PK", "URD", 0x0420}, Entry{"vi", "VN", "VIT", 0x042A},
};

constexpr WindowsLanguage kUsEnglish{"ENU", 0x0409};

// The first non-empty of the named variables, as setlocale() would choose.
std::string_view localeFromEnvironment(const char* category) {
    // An empty variable counts as unset: with LC_ALL="", LC_MESSAGES="fr_CA" and LANG="en_US" the
    // result for LC_MESSAGES is "fr_CA".
    for (const char* name : {"LC_ALL", category, "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    // With none set the view is empty, which windowsLanguageFor() takes for US English and
    // userMeasurementSystem() answers with 0.
    return {};
}

}  // namespace

// An exact pair of language and country wins; otherwise the first table entry of the language
// stands in. "de_AT.UTF-8" gives DEA, 0x0C07; "de_IT" has no entry and gives DEU, 0x0407; an
// unlisted language such as "xx" gives nothing.
std::optional<WindowsLanguage> windowsLanguageFor(std::string_view locale) {
    // language[_COUNTRY][.codeset][@modifier]
    std::string_view name = locale.substr(0, locale.find_first_of(".@"));
    // The codeset is already cut off, so "C.UTF-8" ends here too. Unlike the lookup below, this
    // test is case-sensitive.
    if (name.empty() || name == "C" || name == "POSIX")
        return kUsEnglish;
    size_t sep = name.find_first_of("_-");
    std::string language = toLowerAscii(name.substr(0, sep));
    // Without a separator the country stays empty and matches no entry, so "fr" ends at its main
    // form FRA.
    std::string country =
        sep == std::string_view::npos ? std::string() : toUpperAscii(name.substr(sep + 1));

    const Entry* main = nullptr;
    for (const Entry& e : kLanguages) {
        if (e.language != language)
            continue;
        if (e.country == country)
            return WindowsLanguage{e.abbreviation, e.id};
        // Only the first entry is remembered, so the order of a language's entries in the table
        // decides its fallback.
        if (!main)
            main = &e;
    }
    if (!main)
        return std::nullopt;
    return WindowsLanguage{main->abbreviation, main->id};
}

WindowsLanguage userWindowsLanguage() {
    // A language missing from the table falls back to US English, so callers get a result in every
    // case.
    return windowsLanguageFor(localeFromEnvironment("LC_MESSAGES")).value_or(kUsEnglish);
}

std::string userLanguageAbbreviation() {
    return std::string(userWindowsLanguage().abbreviation);
}

int userMeasurementSystem() {
    std::string_view locale = localeFromEnvironment("LC_MEASUREMENT");
    std::string_view name = locale.substr(0, locale.find_first_of(".@"));
    size_t sep = name.find_first_of("_-");
    // A locale without a country, such as "C" or "en", gives 0 even though the language lookup
    // takes both for US English.
    if (sep == std::string_view::npos)
        return 0;
    // The countries that measure in inches, as the C library's locales list them.
    std::string country = toUpperAscii(name.substr(sep + 1));
    return (country == "US" || country == "LR" || country == "MM") ? 1 : 0;
}

}  // namespace pelx
