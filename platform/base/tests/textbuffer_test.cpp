/*
 * Runs the buffer-copying functions through a table of cases, each with a rule, an input, a buffer
 * size and the expected result and bytes. One parameterised test picks the function by its rule
 * and compares the whole buffer as well as the guard bytes behind it. Separate tests cover null
 * buffers and text that overlaps its destination.
 */
#include "pelx/textbuffer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

enum class Rule { Text, TextKeepingCharacters, Field, Whole, List };

struct CopyCase {
    const char* name;
    Rule rule;
    std::vector<std::string> input;  // one text, or the list's items
    size_t size;
    size_t result;      // bytes copied (Whole: 1 when it fitted)
    std::string bytes;  // the whole buffer afterwards; it starts as '#'
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const CopyCase& c, std::ostream* os) {
    *os << c.name;
}

size_t run(const CopyCase& c, char* buf) {
    // The conditional yields a temporary string, and binding it to a const reference keeps it
    // alive until the function returns. An empty list has no front() to take.
    const std::string& text = c.input.empty() ? std::string() : c.input.front();
    switch (c.rule) {
        case Rule::Text:
            return pelx::copyText(text, buf, c.size);
        case Rule::TextKeepingCharacters:
            return pelx::copyText(text, buf, c.size, pelx::CutAt::Character);
        case Rule::Field:
            return pelx::copyField(text, buf, c.size);
        case Rule::Whole:
            return pelx::copyWhole(text, buf, c.size) ? 1 : 0;
        case Rule::List:
            return pelx::copyList(c.input, buf, c.size);
    }
    return 0;
}

class CopyRules : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyRules, ResultAndEveryByte) {
    const CopyCase& c = GetParam();
    // Four extra '#' bytes lie behind the size handed to the function, so a write just past the
    // end shows. With size 0 the pointer is still valid and nothing may change.
    std::string buf(c.size + 4, '#');
    EXPECT_EQ(run(c, buf.data()), c.result);
    EXPECT_EQ(buf.substr(0, c.size), c.bytes);
    EXPECT_EQ(buf.substr(c.size), "####") << "wrote past the buffer";
}

// The s suffix keeps embedded NULs, and a '#' in the expected bytes proves that position was not
// written. In ListCutInAName a size of 7 leaves room for five bytes of the list, "One\0T", and two
// closing NULs.
INSTANTIATE_TEST_SUITE_P(
    TextBuffer, CopyRules,
    ::testing::Values(
        CopyCase{"TextFits", Rule::Text, {"abc"}, 5, 3, "abc\0#"s},
        CopyCase{"TextExactFit", Rule::Text, {"abc"}, 4, 3, "abc\0"s},
        CopyCase{"TextCutToSizeMinusOne", Rule::Text, {"abcdef"}, 4, 3, "abc\0"s},
        CopyCase{"TextSizeOne", Rule::Text, {"abc"}, 1, 0, "\0"s},
        CopyCase{"TextSizeZeroWritesNothing", Rule::Text, {"abc"}, 0, 0, ""},
        CopyCase{"TextCutsInsideACharacter", Rule::Text, {"aöb"}, 3, 2, "a\xC3\0"s},
        CopyCase{"CharacterCutBeforeIt", Rule::TextKeepingCharacters, {"aöb"}, 3, 1, "a\0#"s},
        CopyCase{"CharacterWholeFits", Rule::TextKeepingCharacters, {"aöb"}, 4, 3, "a\xC3\xB6\0"s},
        CopyCase{"FieldZeroesTheRest", Rule::Field, {"ab"}, 5, 2, "ab\0\0\0"s},
        CopyCase{"FieldCut", Rule::Field, {"abcdef"}, 3, 2, "ab\0"s},
        CopyCase{"WholeFits", Rule::Whole, {"abc"}, 4, 1, "abc\0"s},
        CopyCase{"WholeTooSmallLeavesEmpty", Rule::Whole, {"abc"}, 3, 0, "\0##"s},
        CopyCase{"WholeSizeZero", Rule::Whole, {"abc"}, 0, 0, ""},
        CopyCase{"ListFits", Rule::List, {"One", "Two"}, 10, 8, "One\0Two\0\0#"s},
        // The list and its final NUL fill the buffer: that counts as cut.
        CopyCase{"ListExactFitIsCut", Rule::List, {"One", "Two"}, 9, 7, "One\0Two\0\0"s},
        CopyCase{"ListCutInAName", Rule::List, {"One", "Two"}, 7, 5, "One\0T\0\0"s},
        CopyCase{"ListCutAtABoundary", Rule::List, {"One", "Two"}, 6, 4, "One\0\0\0"s},
        CopyCase{"ListSizeTwo", Rule::List, {"One"}, 2, 0, "\0\0"s},
        CopyCase{"ListSizeOne", Rule::List, {"One"}, 1, 0, "\0"s},
        CopyCase{"EmptyList", Rule::List, {}, 4, 0, "\0\0##"s},
        CopyCase{"EmptyListSizeTwo", Rule::List, {}, 2, 0, "\0\0"s},
        CopyCase{"EmptyListSizeOne", Rule::List, {}, 1, 0, "\0"s}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextBuffer, NullBufferIsLeftAlone) {
    EXPECT_EQ(pelx::copyText("abc", nullptr, 8), 0u);
    EXPECT_EQ(pelx::copyField("abc", nullptr, 8), 0u);
    EXPECT_FALSE(pelx::copyWhole("abc", nullptr, 8));
    EXPECT_EQ(pelx::copyList({"a"}, nullptr, 8), 0u);
}

TEST(TextBuffer, TextFromTheBufferItself) {
    char buf[8] = "abcdef";
    // Source bytes 2 to 5 overlap destination bytes 0 to 3, so the copy must be one that permits
    // overlap.
    EXPECT_EQ(pelx::copyText(std::string_view(buf + 2, 4), buf, sizeof buf), 4u);
    EXPECT_STREQ(buf, "cdef");
}

}  // namespace
