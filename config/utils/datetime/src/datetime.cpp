/*
 * Writes dates and times in a regional style and reads two fixed text layouts back into a std::tm.
 * The functions in the namespace work on the IntlSettings they are given; the exported ones at the
 * end fetch the settings of the process and copy the result into the caller's buffer. Parsing
 * splits the text into tokens, picks the layout by the first character, checks the date with
 * isValidDate and derives weekday and day of the year from julianDayNumber. dateTimeToText chains
 * parsing and formatting.
 */
#include "pelx/utils/datetime.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "pelx/text.h"
#include "pelx/utils/textbuffers.h"

namespace pelx::utils {

namespace {

// Sunday comes first because the tables are indexed by tm_wday, and the months by tm_mon. The
// first three letters serve as the English short names.
constexpr std::array<const char*, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::string_view kDefaultLongDate = "ddd', 'MMMM' 'dd', 'yyyy";

// The width is a minimum: 5 in width 2 gives "05", or " 5" without zeros, and longer numbers are
// not cut.
std::string number(int value, int width, bool zeros) {
    char buf[32];
    std::snprintf(buf, sizeof buf, zeros ? "%0*d" : "%*d", width, value);
    return buf;
}

// Names of a field that may hold anything: an out-of-range index gives "".
template <std::size_t N>
const std::string& nameAt(const std::array<std::string, N>& names, int index) {
    // Static, because the function returns a reference that must outlive the call.
    static const std::string empty;
    return index >= 0 && index < static_cast<int>(N) ? names[index] : empty;
}

// tm_year counts from 1900, so 101 gives 1. The second step keeps earlier years positive: -1, the
// year 1899, gives 99.
int twoDigitYear(const std::tm& t) {
    return ((t.tm_year % 100) + 100) % 100;
}

// The format is not worked through letter by letter. Its first character sets the order, the
// presence of "dd", "MM" and "yyy" sets the widths, and one separator is used in both places.
// "dd.MM.yyyy" turns 13 March 2001 into "13.03.2001".
std::string shortDate(const std::tm& t, const IntlSettings& intl) {
    const std::string& f = intl.sShortDate;
    const int dayWidth = f.find("dd") != std::string::npos ? 2 : 1;
    const int monthWidth = f.find("MM") != std::string::npos ? 2 : 1;
    const bool fourDigits = f.find("yyy") != std::string::npos;
    char sep = '/';
    // The character after the last M is the separator; the slash stays when the format has no M or
    // ends with it.
    const auto lastM = f.rfind('M');
    if (lastM != std::string::npos && lastM + 1 < f.size())
        sep = f[lastM + 1];

    const std::string day = number(t.tm_mday, dayWidth, true);
    const std::string month = number(t.tm_mon + 1, monthWidth, true);
    // A two-digit year keeps its zero ("3/4/01"): a blank there reads as a
    // gap in the date.
    const std::string year =
        fourDigits ? number(t.tm_year + 1900, 4, false) : number(twoDigitYear(t), 2, true);
    // An empty format, or one starting with anything but d or y, puts the month first.
    const char first = f.empty() ? 'M' : f.front();
    if (first == 'd')
        return day + sep + month + sep + year;
    if (first == 'y')
        return year + sep + month + sep + day;
    return month + sep + day + sep + year;
}

// Letters inside quotes do not count, so a format of quoted text alone has no field. A doubled
// quote flips the state twice and leaves it as it was.
bool hasDateField(std::string_view f) {
    bool quoted = false;
    for (char c : f) {
        if (c == '\'')
            quoted = !quoted;
        else if (!quoted && (c == 'd' || c == 'M' || c == 'y'))
            return true;
    }
    return false;
}

// The default format turns 13 March 2001 with English names into "Tue, March 13, 2001".
std::string longDate(const std::tm& t, const IntlSettings& intl) {
    std::string_view f = intl.sLongDate;
    if (!hasDateField(f))
        f = kDefaultLongDate;
    std::string out;
    std::size_t i = 0;
    while (i < f.size()) {
        const char c = f[i];
        if (c == '\'') {
            // Quoted text is copied as it is; two quotes in a row give one.
            ++i;
            while (i < f.size()) {
                if (f[i] == '\'') {
                    // Doubling counts inside an open quotation: 'o''clock' gives o'clock. A
                    // quotation left open runs to the end of the format.
                    if (i + 1 < f.size() && f[i + 1] == '\'') {
                        out += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += f[i++];
            }
            continue;
        }
        if (c != 'd' && c != 'M' && c != 'y') {
            out += c;
            ++i;
            continue;
        }
        // A run stops at four letters, so "ddddd" gives the full day name followed by the day
        // number.
        std::size_t run = 1;
        while (i + run < f.size() && f[i + run] == c && run < 4)
            ++run;
        i += run;
        if (c == 'd') {
            if (run == 4)
                out += nameAt(intl.dayNames, t.tm_wday);
            else if (run == 3)
                out += nameAt(intl.shortDayNames, t.tm_wday);
            else
                out += number(t.tm_mday, static_cast<int>(run), true);
        } else if (c == 'M') {
            if (run == 4)
                out += nameAt(intl.monthNames, t.tm_mon);
            else if (run == 3)
                out += nameAt(intl.shortMonthNames, t.tm_mon);
            else
                out += number(t.tm_mon + 1, static_cast<int>(run), true);
        } else {
            // Three or four letters give the whole year; for 2001 "yy" gives "01" and "y" gives
            // "1".
            if (run >= 3)
                out += number(t.tm_year + 1900, 4, false);
            else
                out += number(twoDigitYear(t), static_cast<int>(run), true);
        }
    }
    return out;
}

// Index of a short name in the user's names, else in the English ones.
template <std::size_t N>
int findName(std::string_view token, const std::array<std::string, N>& names,
             const std::array<const char*, N>& english) {
    // The user's names are tried first, then the English ones, so English texts are still read
    // when the settings hold names in another language. Empty user names are skipped.
    for (std::size_t k = 0; k < N; ++k)
        if (!names[k].empty() && equalsNoCase(token, names[k]))
            return static_cast<int>(k);
    for (std::size_t k = 0; k < N; ++k)
        if (equalsNoCase(token, std::string_view(english[k]).substr(0, 3)))
            return static_cast<int>(k);
    return -1;
}

// Nine digits at most keep the value within a 32-bit int. Signs are refused, so results are never
// negative, and parseDateTime relies on that when it tests upper limits alone.
std::optional<int> parseNumber(std::string_view token) {
    if (token.empty() || token.size() > 9)
        return std::nullopt;
    int value = 0;
    for (char c : token) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The colon is a separator, so "10:30:00" becomes three tokens. Runs of separators yield no empty
// token, which makes front() on the first one valid. The views point into text, which must outlive
// them.
std::vector<std::string_view> tokens(std::string_view text) {
    std::vector<std::string_view> out;
    constexpr std::string_view seps = " ,:\t\r\n";
    std::size_t i = 0;
    while (i < text.size()) {
        i = text.find_first_not_of(seps, i);
        if (i == std::string_view::npos)
            break;
        // The minimum turns "not found" into the end of the text.
        const std::size_t end = std::min(text.find_first_of(seps, i), text.size());
        out.push_back(text.substr(i, end - i));
        i = end;
    }
    return out;
}

}  // namespace

IntlSettings::IntlSettings() {
    for (std::size_t k = 0; k < 7; ++k) {
        dayNames[k] = kDayNames[k];
        shortDayNames[k] = std::string(kDayNames[k], 3);
    }
    for (std::size_t k = 0; k < 12; ++k) {
        monthNames[k] = kMonthNames[k];
        shortMonthNames[k] = std::string(kMonthNames[k], 3);
    }
}

long julianDayNumber(int year, int month, int day) {
    // 1 for January and February, which are counted as months 10 and 11 of the year before. The
    // leap day then falls at the end of the counted year.
    const long a = (14 - month) / 12;
    const long y = year + 4800L - a;
    const long m = month + 12 * a - 3;
    const bool gregorian =
        year > 1582 || (year == 1582 && (month > 10 || (month == 10 && day >= 15)));
    // (153 * m + 2) / 5 is the number of days before month m counted from March: 31 for April,
    // where m is 1.
    const long base = day + (153 * m + 2) / 5 + 365 * y + y / 4;
    // The two constants make the calendars join without a gap: 4 October 1582 is day 2299160 and
    // 15 October is 2299161.
    return gregorian ? base - y / 100 + y / 400 - 32045 : base - 32083;
}

bool isValidDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int days = kDays[month - 1];
    if (month == 2) {
        // Up to 1582 every fourth year is a leap year, so 29 February exists in 1500 but not in
        // 1900.
        const bool leap =
            year > 1582 ? (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) : year % 4 == 0;
        if (leap)
            days = 29;
    }
    if (day > days)
        return false;
    return !(year == 1582 && month == 10 && day > 4 && day < 15);
}

std::string formatDate(const std::tm& time, UINT flags, const IntlSettings& intl) {
    return (flags & kDateShort) ? shortDate(time, intl) : longDate(time, intl);
}

std::string formatTime(const std::tm& time, UINT flags, const IntlSettings& intl) {
    // The flag can force the 24-hour clock; without it the user's setting decides.
    const bool clock24 = (flags & kTime24Hour) || intl.iTime == 1;
    int hour = time.tm_hour;
    if (!clock24) {
        // Hours 0 and 12 both leave 0 and are shown as 12, while 13 becomes 1.
        hour %= 12;
        if (hour <= 0)
            hour += 12;
    }
    std::string out = number(hour, intl.iTLzero == 1 ? 2 : 1, true);
    out += intl.sTime + number(time.tm_min, 2, true);
    if (!(flags & kTimeNoSeconds))
        out += intl.sTime + number(time.tm_sec, 2, true);
    // The mark is chosen from the original hour, as the reduced one no longer tells morning from
    // afternoon. With the default settings 13:05:00 reads "1:05:00 pm".
    if (!clock24)
        out += ' ' + (time.tm_hour < 12 ? intl.s1159 : intl.s2359);
    return out;
}

bool parseDateTime(const std::string& text, std::tm* time, const IntlSettings& intl) {
    if (!time)
        return false;
    const auto tok = tokens(text);
    if (tok.empty())
        return false;
    // Seconds alone start with a value, because the first layout has none; the others stay empty
    // until a token supplies them.
    std::optional<int> day, year, hour, minute, second = 0;
    int month = -1;
    int weekday = -1;
    int halfDay = 0;  // 1 morning, 2 afternoon
    // The cast matters: isdigit is undefined for negative values, which a plain char from a
    // non-ASCII text may have.
    if (std::isdigit(static_cast<unsigned char>(tok[0].front()))) {
        // "13 Mar 2001 10:30 P"
        if (tok.size() < 5 || tok.size() > 6)
            return false;
        day = parseNumber(tok[0]);
        month = findName(tok[1], intl.shortMonthNames, kMonthNames);
        year = parseNumber(tok[2]);
        hour = parseNumber(tok[3]);
        minute = parseNumber(tok[4]);
        if (tok.size() == 6) {
            const std::string_view mark = tok[5];
            // The English marks are accepted next to the user's own. Without a sixth token the
            // hour is read on the 24-hour clock.
            if (equalsNoCase(mark, "P") || equalsNoCase(mark, "PM") ||
                (!intl.s2359.empty() && equalsNoCase(mark, intl.s2359)))
                halfDay = 2;
            else if (equalsNoCase(mark, "A") || equalsNoCase(mark, "AM") ||
                     (!intl.s1159.empty() && equalsNoCase(mark, intl.s1159)))
                halfDay = 1;
            else
                return false;
        }
    } else {
        // "Tue Mar 13 10:30:00 2001"
        if (tok.size() != 7)
            return false;
        // The name has to be a known one, but tm_wday is later computed from the date.
        weekday = findName(tok[0], intl.shortDayNames, kDayNames);
        month = findName(tok[1], intl.shortMonthNames, kMonthNames);
        day = parseNumber(tok[2]);
        hour = parseNumber(tok[3]);
        minute = parseNumber(tok[4]);
        second = parseNumber(tok[5]);
        year = parseNumber(tok[6]);
        if (weekday < 0)
            return false;
    }
    if (month < 0 || !day || !year || !hour || !minute || !second)
        return false;
    int y = *year;
    // Years below 100 fall between 1970 and 2069: 69 becomes 2069 and 70 becomes 1970.
    if (y < 100)
        y += y < 70 ? 2000 : 1900;
    int h = *hour;
    if (halfDay != 0) {
        // A 12-hour clock: "12 P" is noon, "12 A" midnight.
        if (h < 1 || h > 12)
            return false;
        if (halfDay == 2 && h != 12)
            h += 12;
        if (halfDay == 1 && h == 12)
            h = 0;
    }
    // Runs after the century and the half day are applied, since it judges the final year and
    // hour.
    if (h > 23 || *minute > 59 || *second > 59 || !isValidDate(y, month + 1, *day))
        return false;

    const long jdn = julianDayNumber(y, month + 1, *day);
    std::tm out{};
    out.tm_sec = *second;
    out.tm_min = *minute;
    out.tm_hour = h;
    out.tm_mday = *day;
    out.tm_mon = month;
    out.tm_year = y - 1900;
    // Day numbers divisible by 7 are Mondays, so adding 1 puts Sunday at 0. For 13 March 2001,
    // 2451983 % 7 = 2, a Tuesday.
    out.tm_wday = static_cast<int>((jdn + 1) % 7);
    // Counts from 0 for 1 January; 13 March 2001 gives 71.
    out.tm_yday = static_cast<int>(jdn - julianDayNumber(y, 1, 1));
    out.tm_isdst = 0;
    *time = out;
    return true;
}

// With the default settings "Tue Mar 13 10:30:00 2001" becomes "03/13/01 10:30 am".
std::string dateTimeToText(const std::string& text, const IntlSettings& intl) {
    std::tm t{};
    if (!parseDateTime(text, &t, intl))
        return text;
    return formatDate(t, kDateShort, intl) + ' ' + formatTime(t, kTimeNoSeconds, intl);
}

}  // namespace pelx::utils

using pelx::utils::currentIntlSettings;

char* FormatDateText(char* buffer, std::size_t size, const std::tm* time, UINT flags) {
    // Checked first, since the empty text written for a null time needs room for one byte.
    if (!buffer || size == 0)
        return buffer;
    if (!time) {
        buffer[0] = '\0';
        return buffer;
    }
    const std::string text = pelx::utils::formatDate(*time, flags, currentIntlSettings());
    CopyTextBounded(buffer, text.c_str(), size);
    return buffer;
}

char* FormatTimeText(char* buffer, std::size_t size, const std::tm* time, UINT flags) {
    if (!buffer || size == 0)
        return buffer;
    if (!time) {
        buffer[0] = '\0';
        return buffer;
    }
    const std::string text = pelx::utils::formatTime(*time, flags, currentIntlSettings());
    CopyTextBounded(buffer, text.c_str(), size);
    return buffer;
}

int ParseDateTimeText(const char* text, std::tm* time) {
    // Must come before the call, where the pointer is turned into a std::string. A null time is
    // answered by parseDateTime and also gives 1.
    if (!text)
        return 1;
    return pelx::utils::parseDateTime(text, time, currentIntlSettings()) ? 0 : 1;
}

int DateTimeToText(const char* text, char* buffer, std::size_t size) {
    if (!buffer || size == 0)
        return 0;
    // A null text counts as empty, which does not parse and so comes back empty.
    const std::string out = pelx::utils::dateTimeToText(text ? text : "", currentIntlSettings());
    CopyTextBounded(buffer, out.c_str(), size);
    // Measured in the buffer after cutting, so it can be less than the length of the full text.
    return static_cast<int>(std::strlen(buffer));
}
