/*
 * Pins down the text helpers on literal inputs: trimming with the default blanks or a caller's
 * own, case folding limited to ASCII, and the prefix and substring tests that ignore case. The
 * expectations include empty text and arguments longer than the text searched.
 */
#include "pelx/text.h"

#include <gtest/gtest.h>

using namespace std::string_view_literals;

TEST(Text, TrimTakesBlanksFromEitherEnd) {
    EXPECT_EQ(pelx::trim(" \t\r\n\v\fa b\f\v\n\r\t "), "a b");
    EXPECT_EQ(pelx::trim("   "), "");
    EXPECT_EQ(pelx::trim(""), "");
    EXPECT_EQ(pelx::trimLeading("  a  "), "a  ");
    EXPECT_EQ(pelx::trimTrailing("  a  "), "  a");
    // A caller's own set: only those characters go.
    EXPECT_EQ(pelx::trimTrailing("a\r\n \t", " \t"), "a\r\n");
    // The sv suffix carries the length, so both NULs belong to the text; NUL is not among the
    // default blanks.
    EXPECT_EQ(pelx::trim("\0a\0"sv), "\0a\0"sv);
}

TEST(Text, CaseRulesAreAsciiOnly) {
    EXPECT_TRUE(pelx::equalsNoCase("Scan Settings", "sCAN sETTINGS"));
    EXPECT_FALSE(pelx::equalsNoCase("abc", "abd"));
    EXPECT_FALSE(pelx::equalsNoCase("abc", "ab"));
    EXPECT_TRUE(pelx::equalsNoCase("", ""));
    // Not letters, though they differ by the case bit.
    EXPECT_FALSE(pelx::equalsNoCase("@[", "`{"));
    // Other bytes compare as they are, in any locale.
    EXPECT_FALSE(pelx::equalsNoCase("\xC4", "\xE4"));
    // The bytes of ö lie outside A to Z and a to z, so they pass through both conversions
    // unchanged.
    EXPECT_EQ(pelx::toLowerAscii("GröSSE.TIF"), "grösse.tif");
    EXPECT_EQ(pelx::toUpperAscii("grösse.tif"), "GRöSSE.TIF");
    EXPECT_EQ(pelx::toLowerAscii('Z'), 'z');
    EXPECT_EQ(pelx::toUpperAscii('\xE4'), '\xE4');
}

TEST(Text, PrefixAndPartIgnoreCase) {
    EXPECT_TRUE(pelx::startsWithNoCase("ScanSettings", "scan"));
    EXPECT_FALSE(pelx::startsWithNoCase("Sc", "scan"));
    EXPECT_TRUE(pelx::containsNoCase("The Paper JAMMED", "jammed"));
    EXPECT_TRUE(pelx::containsNoCase("abc", ""));
    EXPECT_FALSE(pelx::containsNoCase("ab", "abc"));
    EXPECT_FALSE(pelx::containsNoCase("abc", "bd"));
}
