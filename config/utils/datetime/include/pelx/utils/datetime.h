#pragma once
// Date and time texts in the user's regional style (win.ini section "intl")
// with the day and month names of the language resource module.

#include <array>
#include <cstddef>
#include <ctime>
#include <functional>
#include <string>

#include "pelx/wintypes.h"

namespace pelx::utils {

// The regional settings the texts follow; the defaults are those used when
// the user profile has no "intl" section.
struct IntlSettings {
    int iTime = 0;    // 0 = 12-hour clock, 1 = 24-hour clock
    int iTLzero = 0;  // 1 = hours with a leading zero
    std::string sDate = "/";
    std::string sTime = ":";
    std::string s1159 = "am";
    std::string s2359 = "pm";
    std::string sShortDate = "MM/dd/yy";
    std::string sLongDate = "ddd', 'MMMM' 'dd', 'yyyy";
    std::array<std::string, 7> dayNames;  // Sunday first
    std::array<std::string, 7> shortDayNames;
    std::array<std::string, 12> monthNames;  // January first
    std::array<std::string, 12> shortMonthNames;

    // English names, as a resource module without those strings gives.
    IntlSettings();
};

constexpr UINT kDateShort = 1;
constexpr UINT kTime24Hour = 1;
constexpr UINT kTimeNoSeconds = 4;

std::string formatDate(const std::tm& time, UINT flags, const IntlSettings& intl);
std::string formatTime(const std::tm& time, UINT flags, const IntlSettings& intl);
// Fills every field of *time (seconds 0 in the numeric form, daylight flag 0)
// and answers true, or leaves *time alone and answers false.
bool parseDateTime(const std::string& text, std::tm* time, const IntlSettings& intl);
// Short date, a space and the time without seconds; the text itself when it
// holds no date.
std::string dateTimeToText(const std::string& text, const IntlSettings& intl);

// Day number since the start of the Julian period, Julian calendar before
// 15 October 1582 and Gregorian from then on (month 1-12).
long julianDayNumber(int year, int month, int day);
// Whether the day exists: month 1-12, day within the month under the calendar
// of its time, and not one of the ten days dropped in October 1582.
bool isValidDate(int year, int month, int day);

// The settings of this process: read from the user profile and the resource
// strings on first use and kept, as the programs expect.
const IntlSettings& currentIntlSettings();
// Reads them again (after the user changed them, or in tests).
void reloadIntlSettings();
// Where day and month names come from: string number -> text, empty when the
// string is missing. Unset, the English names stay.
void setIntlNameSource(std::function<std::string(UINT id)> source);
// The names from the strings of a language resource module (0: English).
void setIntlResourceModule(uint32_t module);

}  // namespace pelx::utils

// Exported helpers with the product's names. `size` is the buffer's size in
// bytes; the text is cut to fit and always terminated.
char* FormatDateText(char* buffer, std::size_t size, const std::tm* time, UINT flags);
char* FormatTimeText(char* buffer, std::size_t size, const std::tm* time, UINT flags);
// 0 on success, nonzero when the text holds no valid date.
int ParseDateTimeText(const char* text, std::tm* time);
// Length of the result.
int DateTimeToText(const char* text, char* buffer, std::size_t size);
