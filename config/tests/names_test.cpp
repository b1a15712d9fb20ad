// Pure rules: indirection file names, language sections, model IDs, module
// entries, numbers and hex text.

#include <gtest/gtest.h>

#include <array>

#include "names.h"
#include "pelx/config/prodconfig.h"

namespace pelx::config {
namespace {

// Checks the text rules behind the product configuration. Two tables, one of module file names and
// one of language sections, feed parameterised tests that make one call per row and compare the
// result. The other tests call the parsers and encoders directly with fixed text. The tests share
// no variables, so rows and checks can be added without regard to their order.
struct NameCase {
    const char* module;
    const char* expected;
};
// gtest finds this overload by argument-dependent lookup; without it a failing row would be shown
// as raw bytes.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.module);
}
class IndirectionName : public ::testing::TestWithParam<NameCase> {};
TEST_P(IndirectionName, FromModuleFileName) {
    EXPECT_EQ(indirectionFileName(GetParam().module), GetParam().expected) << GetParam().module;
}
// The directory and the part from the first dot on are cut, then the last two characters are read:
// "pelsci03" ends in 03 and gives pel00003.ind. The length is counted after the cut: six
// characters are enough, five are not, so "pel03.longextension" gives an empty name.
const NameCase kNameCases[] = {
    {"pelsci03", "pel00003.ind"},
    {"/opt/pelx/pelvwr03", "pel00003.ind"},
    {"pelsci03.dll", "pel00003.ind"},
    {"libpelsci03.so", "pel00003.ind"},
    {"pelviewer", "pel000.ind"},          // ending not two digits
    {"pelvw3x7", "pel000.ind"},           // only the last of the two is a digit
    {"pelx12.tool.exe", "pel00012.ind"},  // digits before the first dot
    {"pel03", ""},                        // five characters: no indirection file
    {"abc", ""},
    {"pel03.longextension", ""},
};
INSTANTIATE_TEST_SUITE_P(Table, IndirectionName, ::testing::ValuesIn(kNameCases));

struct LangCase {
    const char* what;
    std::vector<std::string> sections;
    const char* code;
    const char* expected;
};
void PrintTo(const LangCase& c, std::ostream* os) {
    *os << c.what;
}
class LanguageSection : public ::testing::TestWithParam<LangCase> {};
TEST_P(LanguageSection, Choice) {
    // GetParam returns a reference, so the section list is not copied.
    const LangCase& c = GetParam();
    EXPECT_EQ(chooseLanguageSection(c.sections, c.code), c.expected) << c.what;
}
// The order of choice is the whole code, then its first two letters, then ENU. With DEU wanted and
// only ENU and DES listed, "DE" picks DES. A match keeps the spelling of the list. The ENU name
// comes back even for an empty list, so a caller can be handed a section that does not exist. An
// empty code goes straight to ENU, although an empty prefix would fit the DEU section.
const LangCase kLangCases[] = {
    {"exact code",
     {"Global Strings", "Global Strings: ENU", "Global Strings: DEU"},
     "DEU",
     "Global Strings: DEU"},
    {"exact code, any case", {"global strings: deu"}, "deu", "global strings: deu"},
    {"two-letter fallback",
     {"Global Strings: ENU", "Global Strings: DES"},
     "DEU",
     "Global Strings: DES"},
    {"first of several two-letter matches",
     {"Global Strings: DEA", "Global Strings: DES"},
     "DEU",
     "Global Strings: DEA"},
    {"only English", {"Global Strings", "Global Strings: ENU"}, "DEU", "Global Strings: ENU"},
    {"nothing at all", {}, "FRA", "Global Strings: ENU"},
    {"other sections do not count",
     {"Strings: DES", "Global Strings: ENU"},
     "DEU",
     "Global Strings: ENU"},
    {"language unknown", {"Global Strings: DEU"}, "", "Global Strings: ENU"},
};
INSTANTIATE_TEST_SUITE_P(Table, LanguageSection, ::testing::ValuesIn(kLangCases));

TEST(ModelId, SumOfLittleEndianWords) {
    // "AB" = 0x4241; "ABC" = 0x4241 + 0x0043.
    EXPECT_EQ(modelIdOfName("AB"), 0x4241);
    EXPECT_EQ(modelIdOfName("ABC"), 0x4241 + 0x43);
    EXPECT_EQ(modelIdOfName(""), 0);
    // The sum wraps at 16 bits.
    EXPECT_EQ(modelIdOfName("\xff\xff\x02"), (0xFFFF + 0x02) & 0xFFFF);
    // The eleven characters make the words 0x6550, 0x6C6C, 0x726F, 0x2061, 0x3139 and 0x0030.
    // Their sum 0x195F5 loses its top bit and leaves 0x95F5, which is 38389.
    EXPECT_EQ(GetModelIDFromName("Pellora 910"), 38389);
}

TEST(ModuleEntry, FieldsAndFileNames) {
    const ParsedModuleEntry e = parseModuleEntry(" pelvwr : 1 , exe , $ProgramDir$ , ViewerRes:1 ");
    EXPECT_EQ(e.shortName, "pelvwr");
    EXPECT_EQ(e.nameFormat, 1);
    EXPECT_EQ(e.formatArg, "exe");
    EXPECT_EQ(e.directory, "$ProgramDir$");
    EXPECT_EQ(e.resourceKey, "ViewerRes");
    EXPECT_EQ(e.resourceFlag, 1);
    EXPECT_EQ(moduleFileNameOf(e, "%s03"), "pelvwr03.exe");

    // With format 1 the name goes through the pattern; with format 0, or none given, it is used as
    // it stands. An empty second field adds no dot.
    EXPECT_EQ(moduleFileNameOf(parseModuleEntry("pelvwr:1"), "%s03"), "pelvwr03");
    EXPECT_EQ(moduleFileNameOf(parseModuleEntry("libx.so"), "%s03"), "libx.so");
    EXPECT_EQ(moduleFileNameOf(parseModuleEntry("pelvwr:0,ENU"), "%s03"), "pelvwr.ENU");
    const ParsedModuleEntry bare = parseModuleEntry("tool");
    EXPECT_EQ(bare.resourceKey, "");
    EXPECT_EQ(bare.resourceFlag, 0);
}

// The third %s has no argument left and becomes nothing, which is why the result ends in a dash.
TEST(ModuleEntry, FormatFromIniIsNeverInterpreted) {
    // Only %s and %% mean something: other conversions stay text.
    EXPECT_EQ(formatWithStrings("%s-%d-%n-%%-%s-%s", {"a", "b"}), "a-%d-%n-%-b-");
}

TEST(NumberText, DecimalAndHex) {
    EXPECT_EQ(parseNumberText("0x1F"), 31);
    EXPECT_EQ(parseNumberText("31"), 31);
    EXPECT_EQ(parseNumberText("-7"), -7);
    EXPECT_EQ(parseNumberText("12abc"), 12);
    EXPECT_EQ(parseNumberText(""), 0);
    // Eight hex digits fill all 32 bits, and the signed result reads them as -1.
    EXPECT_EQ(parseNumberText("0xFFFFFFFF"), -1);
    EXPECT_EQ(parseNumberText("0x123456789"), 0x12345678);  // at most 8 digits
}

TEST(HexText, RoundTripAndCase) {
    const std::array<BYTE, 2> bytes{0x0A, 0xFF};
    EXPECT_EQ(hexEncode(bytes), "0AFF");
    std::array<BYTE, 4> out{};
    EXPECT_EQ(hexDecode("ab01", out), 2u);
    EXPECT_EQ(out[0], 0xAB);
    EXPECT_EQ(out[1], 0x01);
    EXPECT_EQ(hexDecode("AB01CD", std::span<BYTE>(out.data(), 2)), 2u);  // at most the room given
    EXPECT_EQ(hexDecode("ABZZ01", out), 1u);                             // stops at a non-digit
    EXPECT_EQ(hexDecode("ABC", out), 1u);                                // half a byte is dropped
}

TEST(Derivative, StoredWithTheDeviceOffset) {
    // For device 12345 the stored number is 234 above the real one, so decoding needs the same
    // device ID as encoding.
    EXPECT_EQ(encodeDerivative(3, 12345), 237);
    EXPECT_EQ(decodeDerivative(237, 12345), 3);
    EXPECT_EQ(decodeDerivative(encodeDerivative(65535, 99999), 99999), 65535);
}

// The language becomes the ending of a resource file name, as in pelvwr03.ENU, so a separator or
// ".." could lead out of the module's directory.
TEST(LanguageValue, PathPiecesRefused) {
    EXPECT_TRUE(isSafeLanguageValue("ENU"));
    EXPECT_FALSE(isSafeLanguageValue(""));
    EXPECT_FALSE(isSafeLanguageValue("../x"));
    EXPECT_FALSE(isSafeLanguageValue("EN/U"));
    EXPECT_FALSE(isSafeLanguageValue("EN\\U"));
    EXPECT_FALSE(isSafeLanguageValue(".."));
}

}  // namespace
}  // namespace pelx::config
