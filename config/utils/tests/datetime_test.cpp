/*
 * Tests the formatting and parsing of dates and times under regional settings. The parameterized
 * suites pass an IntlSettings built in the test, so their results do not depend on a profile. The
 * IntlProfileTest cases go through the exported calls instead, which use settings read from the
 * profile and kept between calls; those tests have to call reloadIntlSettings after changing the
 * profile or the name source.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "pelx/profile.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/utils/datetime.h"

using namespace pelx::utils;

namespace {

// Takes the calendar year and a month from 1, and stores them the way std::tm wants them. tm_yday
// is left at 0.
std::tm makeTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    const long jdn = julianDayNumber(year, month, day);
    // Day number 0 was a Monday, and tm_wday counts from Sunday, hence the 1. For 1 January 2000
    // the day number is 2451545, and 2451546 % 7 = 6, a Saturday.
    t.tm_wday = static_cast<int>((jdn + 1) % 7);
    return t;
}

// A null format leaves the default of IntlSettings in place, so a row can set just the format it
// is about.
IntlSettings withDates(const char* shortDate, const char* longDate) {
    IntlSettings s;
    if (shortDate)
        s.sShortDate = shortDate;
    if (longDate)
        s.sLongDate = longDate;
    return s;
}

struct DateCase {
    const char* shortFormat;
    const char* longFormat;
    int year, month, day;
    UINT flags;
    const char* expected;
};
// GoogleTest finds PrintTo by the parameter's type and uses it to describe a failing row;
// otherwise it would dump the struct's bytes.
void PrintTo(const DateCase& c, std::ostream* os) {
    *os << c.year << "-" << c.month << "-" << c.day << " as "
        << ::testing::PrintToString(c.shortFormat) << " flags " << c.flags;
}

class DateFormatTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateFormatTest, FollowsTheRegionalFormat) {
    const DateCase& c = GetParam();
    EXPECT_EQ(formatDate(makeTime(c.year, c.month, c.day), c.flags,
                         withDates(c.shortFormat, c.longFormat)),
              c.expected);
}

// Some rows pin down corner cases. "ddMMyy" has no separator, so the y after the last M is taken
// for one and gives 01y06y20. In a long format quoted text is copied and a doubled quote yields
// one quote, so 'o''clock' prints o'clock. A long format without any field falls back to the
// default one.
INSTANTIATE_TEST_SUITE_P(
    Dates, DateFormatTest,
    ::testing::Values(
        // Short dates: widths from the letters, order from the first letter,
        // separator after the last M, a two-digit year with its zero.
        DateCase{"dd.MM.yyyy", nullptr, 2001, 3, 7, kDateShort, "07.03.2001"},
        DateCase{"MM/dd/yy", nullptr, 2001, 3, 7, kDateShort, "03/07/01"},
        DateCase{"M/d/yy", nullptr, 1999, 12, 31, kDateShort, "12/31/99"},
        DateCase{"M/d/yy", nullptr, 2010, 1, 5, kDateShort, "1/5/10"},
        DateCase{"yyyy-MM-dd", nullptr, 2024, 2, 29, kDateShort, "2024-02-29"},
        DateCase{"d.M.yy", nullptr, 2009, 11, 9, kDateShort, "9.11.09"},
        DateCase{"M/d/yy", nullptr, 2001, 3, 4, kDateShort, "3/4/01"},
        DateCase{"ddMMyy", nullptr, 2020, 6, 1, kDateShort, "01y06y20"},
        DateCase{"", nullptr, 2020, 6, 1, kDateShort, "6/1/20"},
        // Long dates.
        DateCase{nullptr, nullptr, 2001, 3, 7, 0, "Wed, March 07, 2001"},
        DateCase{nullptr, "dddd, d. MMMM yyyy", 2001, 3, 7, 0, "Wednesday, 7. March 2001"},
        DateCase{nullptr, "ddd d MMM yy", 2005, 10, 30, 0, "Sun 30 Oct 05"},
        DateCase{nullptr, "'Day' d 'of' M/yyyy", 2005, 10, 3, 0, "Day 3 of 10/2005"},
        DateCase{nullptr, "MM-dd 'o''clock'", 2005, 1, 3, 0, "01-03 o'clock"},
        DateCase{nullptr, "'no fields'", 2001, 3, 7, 0, "Wed, March 07, 2001"}));

// Weekday 9 and month 14 lie outside the name tables and must not be used as an index. Both names
// come out empty while the literal bars of the format remain, which leaves "||".
TEST(DateFormat, OutOfRangeFieldsGiveEmptyNames) {
    std::tm t = makeTime(2001, 3, 7);
    t.tm_wday = 9;
    t.tm_mon = 14;
    EXPECT_EQ(formatDate(t, 0, withDates(nullptr, "dddd|MMMM|")), "||");
}

// With iTime 0 the clock has twelve hours and an am or pm suffix, with 1 it has twenty-four.
// iTLzero governs the hour alone: minutes keep two digits even when it is 0, as in "7.08".
struct TimeCase {
    int iTime, iTLzero;
    const char* sep;
    int hour, minute, second;
    UINT flags;
    const char* expected;
};
void PrintTo(const TimeCase& c, std::ostream* os) {
    *os << c.hour << ":" << c.minute << ":" << c.second << " iTime " << c.iTime << " flags "
        << c.flags;
}

class TimeFormatTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeFormatTest, FollowsTheRegionalClock) {
    const TimeCase& c = GetParam();
    IntlSettings s;
    s.iTime = c.iTime;
    s.iTLzero = c.iTLzero;
    s.sTime = c.sep;
    EXPECT_EQ(formatTime(makeTime(2001, 1, 1, c.hour, c.minute, c.second), c.flags, s), c.expected);
}

// The twelve-hour rows cover both turning points: hour 0 prints as 12 am and hour 12 as 12 pm,
// while 13 becomes 01 pm. kTime24Hour overrides an iTime of 0 and drops the suffix.
INSTANTIATE_TEST_SUITE_P(Times, TimeFormatTest,
                         ::testing::Values(TimeCase{0, 0, ":", 0, 5, 9, 0, "12:05:09 am"},
                                           TimeCase{0, 0, ":", 12, 0, 0, 0, "12:00:00 pm"},
                                           TimeCase{0, 1, ":", 13, 30, 0, kTimeNoSeconds,
                                                    "01:30 pm"},
                                           TimeCase{0, 0, ":", 23, 59, 59, kTime24Hour, "23:59:59"},
                                           TimeCase{1, 1, ".", 7, 8, 9, 0, "07.08.09"},
                                           TimeCase{1, 0, ".", 7, 8, 9, kTimeNoSeconds, "7.08"}));

struct ParseCase {
    const char* text;
    bool ok;
    // Year and month are written as people read them, but wday and yday follow std::tm: Sunday is
    // 0, and 1 January is day 0. 13 March 2001 is therefore 31 + 28 + 13 - 1 = 71. Rows that must
    // fail leave all of these at 0.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, wday = 0, yday = 0;
};
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.text);
}

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsBothForms) {
    const ParseCase& c = GetParam();
    std::tm t{};
    // A marker that no row expects; it shows whether a failed parse has written to the record.
    t.tm_year = -7;
    // An assertion and not an expectation, because the field checks below mean nothing if the
    // outcome itself is wrong.
    ASSERT_EQ(parseDateTime(c.text, &t, IntlSettings{}), c.ok) << c.text;
    if (!c.ok) {
        EXPECT_EQ(t.tm_year, -7) << "a failed parse leaves the record alone";
        return;
    }
    EXPECT_EQ(t.tm_year + 1900, c.year);
    EXPECT_EQ(t.tm_mon + 1, c.month);
    EXPECT_EQ(t.tm_mday, c.day);
    EXPECT_EQ(t.tm_hour, c.hour);
    EXPECT_EQ(t.tm_min, c.minute);
    EXPECT_EQ(t.tm_sec, c.second);
    EXPECT_EQ(t.tm_wday, c.wday);
    EXPECT_EQ(t.tm_yday, c.yday);
}

// The 1582 rows sit on both sides of the calendar change: 4 October is day 276 and a Thursday, 15
// October is day 277 and a Friday, and the 10th between them is refused. 1900 is no leap year, so
// its 29 February fails. With an A or P the hour must lie between 1 and 12, which is why 13:00 P
// and 0:00 A are refused although 13:00 would do without a letter.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseTest,
    ::testing::Values(ParseCase{"13 Mar 2001 10:30", true, 2001, 3, 13, 10, 30, 0, 2, 71},
                      ParseCase{"13 Mar 2001 10:30 P", true, 2001, 3, 13, 22, 30, 0, 2, 71},
                      ParseCase{"1 jan 2000 12:00 P", true, 2000, 1, 1, 12, 0, 0, 6, 0},
                      ParseCase{"1 Jan 2000 12:15 A", true, 2000, 1, 1, 0, 15, 0, 6, 0},
                      ParseCase{"31,Dec,2000,23:59", true, 2000, 12, 31, 23, 59, 0, 0, 365},
                      ParseCase{"Tue Mar 13 10:30:15 2001", true, 2001, 3, 13, 10, 30, 15, 2, 71},
                      ParseCase{"Thu Jan  1 00:00:00 1970\n", true, 1970, 1, 1, 0, 0, 0, 4, 0},
                      ParseCase{"Fri Oct 15 12:00:00 1582", true, 1582, 10, 15, 12, 0, 0, 5, 277},
                      ParseCase{"Thu Oct  4 12:00:00 1582", true, 1582, 10, 4, 12, 0, 0, 4, 276},
                      ParseCase{"29 Feb 2024 08:00", true, 2024, 2, 29, 8, 0, 0, 4, 59},
                      // Fields out of range.
                      ParseCase{"29 Feb 2023 08:00", false}, ParseCase{"29 Feb 1900 08:00", false},
                      ParseCase{"10 Oct 1582 08:00", false}, ParseCase{"32 Jan 2001 08:00", false},
                      ParseCase{"0 Jan 2001 08:00", false}, ParseCase{"1 Jan 2001 24:00", false},
                      ParseCase{"1 Jan 2001 10:60", false}, ParseCase{"1 Jan 2001 13:00 P", false},
                      ParseCase{"1 Jan 2001 0:00 A", false}, ParseCase{"1 Foo 2001 10:00", false},
                      ParseCase{"1 Jan 2001 10:00 X", false}, ParseCase{"1 Jan 2001", false},
                      ParseCase{"Tue Mar 13 10:30:61 2001", false},
                      ParseCase{"Xyz Mar 13 10:30:00 2001", false}, ParseCase{"", false},
                      ParseCase{"-1 Jan 2001 10:00", false}));

// The result leaves out the seconds even though the input has them. Text that cannot be parsed
// comes back as it was, so a word such as "pending" can be shown in a date column.
TEST(DateTimeText, DateAndTimeWithoutSecondsOrTheTextUnchanged) {
    IntlSettings s;
    s.sShortDate = "dd.MM.yyyy";
    s.iTime = 1;
    EXPECT_EQ(dateTimeToText("Tue Mar 13 10:30:15 2001", s), "13.03.2001 10:30");
    EXPECT_EQ(dateTimeToText("pending", s), "pending");
}

TEST(DateTimeText, UsesTheUsersShortNames) {
    IntlSettings s;
    // Both tables count from 0, months from January and days from Sunday, so index 2 is March in
    // one and Tuesday in the other.
    s.shortMonthNames[2] = "Mrz";
    s.shortDayNames[2] = "Di";
    std::tm t{};
    ASSERT_TRUE(parseDateTime("Di Mrz 13 10:30:15 2001", &t, s));
    EXPECT_EQ(t.tm_mon, 2);
    // English short names are still understood.
    ASSERT_TRUE(parseDateTime("13 Mar 2001 10:30", &t, s));
}

class IntlProfileTest : public pelx::testing::IsolatedTest {
protected:
    // The name source and the settings read through it outlive a single test. The source is
    // cleared before the reload, so that the names of this test do not reach the next one.
    void TearDown() override {
        setIntlNameSource({});
        reloadIntlSettings();
        IsolatedTest::TearDown();
    }
};

TEST_F(IntlProfileTest, ExportedCallsReadTheProfileAndResourceNames) {
    WriteProfileString("intl", "sShortDate", "dd.MM.yyyy");
    WriteProfileString("intl", "sLongDate", "dddd d MMMM yyyy");
    WriteProfileString("intl", "iTime", "1");
    WriteProfileString("intl", "iTLzero", "1");
    // Day names are asked for from id 1952 and month names from 1966, both counted from 0. The
    // date below is a Tuesday in March, so offset 2 is the one needed in both ranges.
    setIntlNameSource([](UINT id) -> std::string {
        if (id == 1952 + 2)
            return "Dienstag-und-mehr";  // cut to 12 characters
        if (id == 1966 + 2)
            return "März";
        return {};
    });
    // Must follow the profile writes and the new name source, since settings that were read
    // earlier would otherwise stay in use.
    reloadIntlSettings();

    std::tm t{};
    ASSERT_EQ(ParseDateTimeText("13 Mar 2001 9:05 P", &t), 0);
    char buf[64];
    EXPECT_STREQ(FormatDateText(buf, sizeof buf, &t, kDateShort), "13.03.2001");
    EXPECT_STREQ(FormatDateText(buf, sizeof buf, &t, 0), "Dienstag-und 13 März 2001");
    EXPECT_STREQ(FormatTimeText(buf, sizeof buf, &t, 0), "21:05:00");
    // The returned count leaves out the terminating null: ten characters of date, a blank and five
    // of time make 16.
    EXPECT_EQ(DateTimeToText("13 Mar 2001 9:05 P", buf, sizeof buf), 16);
    EXPECT_STREQ(buf, "13.03.2001 21:05");

    // Six bytes hold five characters and the terminator, so the date is cut to "13.03" and still
    // ends properly.
    char small[6];
    EXPECT_STREQ(FormatDateText(small, sizeof small, &t, kDateShort), "13.03");
    EXPECT_NE(ParseDateTimeText(nullptr, &t), 0);
}

TEST_F(IntlProfileTest, SettingsAreReadOnce) {
    std::tm t = makeTime(2001, 3, 7);
    // Drops what an earlier test may have left, so that the first call below sees this test's own
    // profile.
    reloadIntlSettings();
    char buf[32];
    EXPECT_STREQ(FormatDateText(buf, sizeof buf, &t, kDateShort), "03/07/01");
    WriteProfileString("intl", "sShortDate", "yyyy-MM-dd");
    // The profile already has the new format, but the call still answers with the old one; the
    // change shows up after the reload.
    EXPECT_STREQ(FormatDateText(buf, sizeof buf, &t, kDateShort), "03/07/01");
    reloadIntlSettings();
    EXPECT_STREQ(FormatDateText(buf, sizeof buf, &t, kDateShort), "2001-03-07");
}

}  // namespace
