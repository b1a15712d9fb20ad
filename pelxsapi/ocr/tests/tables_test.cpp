/*
 * Checks the fixed mappings and small helpers behind an OCR run: language numbers, text formats,
 * output extensions and names, the page list, command texts and the open request record. Most
 * tests pass literal input and compare the result with a literal, so they need no installation.
 * The output name test is the exception, since it has to find real files in a temporary folder.
 * The expected values are what the engines and the record's reader are given, so a changed literal
 * here means changed output there.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <fstream>

#include "pelx/ocr/ocrtables.h"
#include "pelx/testing/isolatedtest.h"

namespace {

using namespace pelx::ocr;

TEST(OcrTables, LanguageNumbersOfTheInstallationLanguages) {
    // Case is ignored, as "DEU" and "Kor" show. A language without an entry, an empty one and a
    // longer word that merely starts like a code get "1".
    const std::pair<const char*, const char*> table[] = {
        {"enu", "1"},  {"nld", "10"}, {"fra", "3"},  {"deu", "2"},  {"ita", "5"},
        {"ptg", "11"}, {"esn", "4"},  {"chs", "56"}, {"cht", "57"}, {"kor", "55"},
        {"DEU", "2"},  {"Kor", "55"}, {"jpn", "1"},  {"", "1"},     {"deutsch", "1"}};
    for (const auto& [language, number] : table)
        EXPECT_EQ(languageNumberFor(language), number) << language;
}

TEST(OcrTables, WordProcessorChoicesAndTheirFormats) {
    // Formats other than "28", "27" and "35" read as choice 3, including an empty one.
    const std::pair<const char*, SHORT> reads[] = {
        {"28", 0}, {"27", 1}, {"35", 2}, {"43", 3}, {"", 3}, {"Word for Windows 6.0,7.0", 3}};
    for (const auto& [format, choice] : reads)
        EXPECT_EQ(wordProcessorChoice(format), choice) << format;
    // The reverse mapping is not exact: 3 and out-of-range choices write "27", which reads back as
    // 1.
    const std::pair<int, const char*> writes[] = {
        {0, "28"}, {1, "27"}, {2, "35"}, {3, "27"}, {-1, "27"}};
    for (const auto& [choice, format] : writes)
        EXPECT_EQ(textFormatForChoice(choice), format) << choice;
}

struct ExtensionCase {
    Engine engine;
    const char* format;
    const char* extension;
};
// GoogleTest prints a failing parameter with this operator; without it the case would appear as
// raw bytes. It must stay in the namespace of ExtensionCase to be found.
std::ostream& operator<<(std::ostream& os, const ExtensionCase& k) {
    return os << static_cast<int>(k.engine) << " \"" << k.format << "\"";
}

class OutputExtension : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(OutputExtension, ByEngineAndFormat) {
    EXPECT_EQ(outputExtension(GetParam().engine, GetParam().format), GetParam().extension)
        << GetParam().format;
}

// The same format can give different extensions: "28" is rtf for Readiris but txt for Wintone and
// Armi, and the WordPro format is txt for Wintone but htm for Armi. Unknown formats fall back to
// txt, as the Readiris row with the Word name shows.
INSTANTIATE_TEST_SUITE_P(
    Engines, OutputExtension,
    ::testing::Values(ExtensionCase{Engine::Readiris, "43", "doc"},
                      ExtensionCase{Engine::Readiris, "28", "rtf"},
                      ExtensionCase{Engine::Readiris, "37", "rtf"},
                      ExtensionCase{Engine::Readiris, "35", "htm"},
                      ExtensionCase{Engine::Readiris, "27", "txt"},
                      ExtensionCase{Engine::Readiris, "Word for Windows 6.0,7.0", "txt"},
                      ExtensionCase{Engine::Wintone, "Word for Windows 6.0,7.0", "rtf"},
                      ExtensionCase{Engine::Wintone, "28", "txt"},
                      ExtensionCase{Engine::Wintone, "Lotus WordPro (Win95 and 3.x)", "txt"},
                      ExtensionCase{Engine::Armi, "Word for Windows 6.0,7.0", "rtf"},
                      ExtensionCase{Engine::Armi, "Lotus WordPro (Win95 and 3.x)", "htm"},
                      ExtensionCase{Engine::Armi, "WordPerfect for Windows 7.0", "hwp"},
                      ExtensionCase{Engine::Armi, "28", "txt"}));

class OutputNameTest : public pelx::testing::IsolatedTest {};

TEST_F(OutputNameTest, SmallestFreeNumberAndNoFileLeftBehind) {
    const auto dir = tempDir();
    std::ofstream(dir / "ocr1.rtf") << "taken";
    std::ofstream(dir / "ocr3.rtf") << "taken";
    // A file with another extension does not occupy the number, so the gap between ocr1.rtf and
    // ocr3.rtf is still free.
    std::ofstream(dir / "ocr2.txt") << "another extension";
    const auto name = makeOutputName(dir, "rtf");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->filename(), "ocr2.rtf");
    // Only a name is returned; the caller creates the file.
    EXPECT_FALSE(std::filesystem::exists(*name));
    EXPECT_FALSE(makeOutputName(dir / "missing", "rtf"));
}

TEST(OcrTables, PagesOfAScanAreTheFilesItWrote) {
    using P = std::vector<std::filesystem::path>;
    // Pages 4 and 6: the 5 between them is another client's.
    EXPECT_EQ(scanPages({"/img/pelx4.tif", "/img/pelx6.tif"}, "/img/pelx6.tif"),
              (P{"/img/pelx4.tif", "/img/pelx6.tif"}));
    // With no list of written files, the last path alone stands for the scan; with neither, there
    // are no pages.
    EXPECT_EQ(scanPages({}, "/img/pelx9.tif"), (P{"/img/pelx9.tif"}));
    EXPECT_TRUE(scanPages({}, "").empty());
}

TEST(OcrTables, TextThatWouldChangeACommandIsUnsafe) {
    // A lone opening bracket or parenthesis passes, as do spaces. The closing ones, a line break
    // and a tab are refused.
    for (const char* ok : {"/home/a b/Documents/ocr1.rtf", "/x/[old/a.tif", "/x/(a.tif", "28"})
        EXPECT_TRUE(safeForCommand(ok)) << ok;
    for (const char* bad : {"/x/(draft)/pelx1.tif", "/x/a]b.tif", "/x/a\nb.tif", "/x/a\tb"})
        EXPECT_FALSE(safeForCommand(bad)) << bad;
}

TEST(OcrTables, AsianLanguagesTakeFormat26WithoutPageAnalysisFlag) {
    const std::vector<std::filesystem::path> page{"/i/pelx1.tif"};
    // Element 3 of the command list is the text format. Language 56 turns "28" into 26, while
    // language 55 leaves "35" as it is; both set the second number to 0, where language 2 keeps 1.
    EXPECT_EQ(readirisCommands(page, "56", "28", "/d/ocr1.rtf")[3], "[FMTTEXT](26,0,0)");
    EXPECT_EQ(readirisCommands(page, "55", "35", "/d/ocr1.htm")[3], "[FMTTEXT](35,0,0)");
    EXPECT_EQ(readirisCommands(page, "2", "28", "/d/ocr1.rtf")[3], "[FMTTEXT](28,1,0)");
}

TEST(OcrTables, OpenRequestRecordBytes) {
    const auto r = openRequest("/home/u/Documents/ocr1.rtf", 0x1234);
    ASSERT_TRUE(r);
    // The record is read as raw bytes because its layout is the contract: the strings must start
    // at offsets 0, 50, 330 and 610 whatever the members are called.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&*r);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes), "open");
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 50), "ocr1.rtf");
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 330), "");
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 610), "/home/u/Documents");
    // These 14 bytes start at offset 890. The value 0x1234 passed above appears at offset 896 with
    // its low byte first, as 34 12 00 00.
    const unsigned char tail[] = {1, 0, 1, 0, 30, 0, 0x34, 0x12, 0, 0, 0x0F, 0x04, 0, 0};
    EXPECT_EQ(std::memcmp(bytes + 890, tail, sizeof tail), 0);
    // The folder has 301 characters, but only 280 bytes lie between offsets 610 and 890, so the
    // request is refused rather than cut.
    EXPECT_FALSE(openRequest("/" + std::string(300, 'd') + "/ocr1.rtf", 1));
}

}  // namespace
