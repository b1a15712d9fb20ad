/*
 * Maps POSIX locale names to Windows language abbreviations and numbers, first straight from a
 * table of names and then through the environment variables that select the user's language. The
 * environment tests set every variable they depend on, because a value inherited from the caller
 * would change the outcome.
 */
#include "pelx/language.h"

#include <gtest/gtest.h>

#include "pelx/testing/isolatedtest.h"

struct LocaleCase {
    const char* locale;
    const char* abbreviation;
    std::uint16_t id;
};
void PrintTo(const LocaleCase& c, std::ostream* os) {
    *os << c.locale;
}

class WindowsLanguageTest : public ::testing::TestWithParam<LocaleCase> {};

// The assertion stops the test before an empty result is dereferenced.
TEST_P(WindowsLanguageTest, LocaleGivesWindowsLanguage) {
    auto language = pelx::windowsLanguageFor(GetParam().locale);
    ASSERT_TRUE(language) << GetParam().locale;
    EXPECT_EQ(language->abbreviation, GetParam().abbreviation) << GetParam().locale;
    EXPECT_EQ(language->id, GetParam().id) << GetParam().locale;
}

// Encoding and modifier suffixes are ignored, and "C" and "POSIX" count as US English. In an id
// the low ten bits are the language and the rest the country form: 0x0407 and 0x0C07 are both
// language 7, in forms 1 and 3.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowsLanguageTest,
    ::testing::Values(
        LocaleCase{"de_DE", "DEU", 0x0407}, LocaleCase{"en_US", "ENU", 0x0409},
        LocaleCase{"en_GB.UTF-8", "ENG", 0x0809}, LocaleCase{"fr_FR@euro", "FRA", 0x040C},
        LocaleCase{"zh_TW.Big5", "CHT", 0x0404}, LocaleCase{"zh_CN.GB18030", "CHS", 0x0804},
        LocaleCase{"ja_JP.eucJP", "JPN", 0x0411}, LocaleCase{"ko_KR.UTF-8", "KOR", 0x0412},
        LocaleCase{"pt_BR", "PTB", 0x0416}, LocaleCase{"pt_PT", "PTG", 0x0816},
        LocaleCase{"es_ES", "ESP", 0x040A}, LocaleCase{"de_AT", "DEA", 0x0C07},
        LocaleCase{"nb_NO", "NOR", 0x0414}, LocaleCase{"C", "ENU", 0x0409},
        LocaleCase{"C.UTF-8", "ENU", 0x0409}, LocaleCase{"POSIX", "ENU", 0x0409},
        // A known language in another country: its main form.
        LocaleCase{"de_IT", "DEU", 0x0407}, LocaleCase{"zh", "CHS", 0x0804},
        LocaleCase{"pt", "PTB", 0x0416}, LocaleCase{"EN_us", "ENU", 0x0409}));

// A plain TEST can reuse this name because the parameterized suite is registered as
// Table/WindowsLanguageTest.
TEST(WindowsLanguageTest, UnknownLanguagesAreNotGuessed) {
    EXPECT_FALSE(pelx::windowsLanguageFor("xx_YY"));
    EXPECT_FALSE(pelx::windowsLanguageFor("_DE"));
}

class UserLanguageTest : public pelx::testing::IsolatedTest {};

TEST_F(UserLanguageTest, LcAllThenLcMessagesThenLang) {
    // Empty values count as unset. The variables are then filled from the weakest to the
    // strongest, so each new one must override those before it.
    setEnv("LC_ALL", "");
    setEnv("LC_MESSAGES", "");
    setEnv("LANG", "");
    EXPECT_EQ(pelx::userLanguageAbbreviation(), "ENU") << "nothing set";
    setEnv("LANG", "ko_KR.UTF-8");
    EXPECT_EQ(pelx::userLanguageAbbreviation(), "KOR");
    setEnv("LC_MESSAGES", "zh_TW.UTF-8");
    EXPECT_EQ(pelx::userLanguageAbbreviation(), "CHT");
    setEnv("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(pelx::userLanguageAbbreviation(), "DEU");
    EXPECT_EQ(pelx::userWindowsLanguage().id, 0x0407);
    // An unknown locale in the winning variable gives English at once; the zh_TW still in
    // LC_MESSAGES is not tried.
    setEnv("LC_ALL", "xx_XX");
    EXPECT_EQ(pelx::userLanguageAbbreviation(), "ENU") << "unknown falls back to English";
}

TEST_F(UserLanguageTest, MeasurementSystemFollowsTheCountry) {
    setEnv("LC_ALL", "");
    setEnv("LANG", "en_GB.UTF-8");
    setEnv("LC_MEASUREMENT", "en_US.UTF-8");
    // LC_MEASUREMENT beats LANG, so the US locale gives 1. Once it is cleared, the British LANG
    // decides and gives 0, metric.
    EXPECT_EQ(pelx::userMeasurementSystem(), 1);
    setEnv("LC_MEASUREMENT", "");
    EXPECT_EQ(pelx::userMeasurementSystem(), 0);
}
