// The regional settings of the process: the user profile's "intl" section and
// the day and month names of the resource strings, read once.

#include <optional>
#include <string>

#include "pelx/profile.h"
#include "pelx/resmodule.h"
#include "pelx/utils/datetime.h"

namespace pelx::utils {

namespace {

// Each number is the first of a consecutive block, and the blocks adjoin: 1952 + 7 = 1959, 1959 +
// 7 = 1966, 1966 + 12 = 1978.
constexpr UINT kDayNameId = 1952;
constexpr UINT kShortDayNameId = 1959;
constexpr UINT kMonthNameId = 1966;
constexpr UINT kShortMonthNameId = 1978;

// A static inside the function is built on first use, so a source can be set even while other
// globals are still being initialised.
std::function<std::string(UINT)>& nameSource() {
    static std::function<std::string(UINT)> source;
    return source;
}

// Empty until the first read, and again after the name source changes.
std::optional<IntlSettings>& cached() {
    static std::optional<IntlSettings> settings;
    return settings;
}

std::string intlString(const char* key, const std::string& def) {
    char buf[128];
    GetProfileString("intl", key, def.c_str(), buf, sizeof buf);
    return buf;
}

// At most `limit` characters, never cutting a UTF-8 sequence.
std::string limited(const std::string& text, std::size_t limit) {
    std::size_t chars = 0, i = 0;
    while (i < text.size()) {
        // Bytes of the form 10xxxxxx continue a character and are not counted. "März" with a limit
        // of 4 therefore keeps all its five bytes.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (chars == limit)
                break;
            ++chars;
        }
        ++i;
    }
    return text.substr(0, i);
}

template <std::size_t N>
void readNames(std::array<std::string, N>& names, UINT firstId, std::size_t limit) {
    // Needs a source that is set, since calling an empty std::function throws; readSettings checks
    // this. A missing string leaves the English name in place.
    for (std::size_t k = 0; k < N; ++k) {
        const std::string name = limited(nameSource()(firstId + static_cast<UINT>(k)), limit);
        if (!name.empty())
            names[k] = name;
    }
}

IntlSettings readSettings() {
    // The fresh object supplies the defaults, which are handed on as the fallback for each text
    // key.
    IntlSettings s;
    s.iTime = static_cast<int>(GetProfileInt("intl", "iTime", 0));
    s.iTLzero = static_cast<int>(GetProfileInt("intl", "iTLzero", 0));
    s.sDate = intlString("sDate", s.sDate);
    s.sTime = intlString("sTime", s.sTime);
    s.s1159 = intlString("s1159", s.s1159);
    s.s2359 = intlString("s2359", s.s2359);
    s.sShortDate = intlString("sShortDate", s.sShortDate);
    s.sLongDate = intlString("sLongDate", s.sLongDate);
    if (nameSource()) {
        readNames(s.dayNames, kDayNameId, 12);
        readNames(s.shortDayNames, kShortDayNameId, 4);
        readNames(s.monthNames, kMonthNameId, 12);
        readNames(s.shortMonthNames, kShortMonthNameId, 4);
    }
    return s;
}

}  // namespace

const IntlSettings& currentIntlSettings() {
    // The reference points into the cache, so it must not be kept across setIntlNameSource, which
    // destroys the cached object.
    auto& s = cached();
    if (!s)
        s = readSettings();
    return *s;
}

void reloadIntlSettings() {
    cached() = readSettings();
}

void setIntlNameSource(std::function<std::string(UINT id)> source) {
    nameSource() = std::move(source);
    // Dropping the cache makes the next caller read again with the new names.
    cached().reset();
}

void setIntlResourceModule(uint32_t module) {
    if (module == 0) {
        setIntlNameSource({});
        return;
    }
    // Captures the module number by value, as the function is kept and called later.
    setIntlNameSource(
        [module](UINT id) { return pelx::res::loadString(module, id).value_or(std::string()); });
}

}  // namespace pelx::utils
