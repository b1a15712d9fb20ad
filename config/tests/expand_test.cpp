// Expansion flags, macros and list fields.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "pelx/config/prodconfig.h"
#include "pelx/testing/printcase.h"

namespace {

// A resolver over a fixed table that expands what it finds again, as the
// product's resolvers do.
std::map<std::string, std::string>& defs() {
    // One table serves the whole program and keeps its entries between tests, so each test that
    // relies on certain names has to set them first.
    static std::map<std::string, std::string> d;
    return d;
}

// Expands the value in a scratch buffer with itself as resolver, which makes nested macros work:
// "Full" gives "$Prod$ 910", then "Pellora 910". Returning 0 for an unknown name leaves the macro
// in the text. Nothing here stops a value that names itself; that is left to the depth bound in
// ExpandMacros.
int mapResolver(const char* name, char* out, int capacity, void* data) {
    auto it = defs().find(name);
    if (it == defs().end())
        return 0;
    std::vector<char> tmp(static_cast<size_t>(capacity));
    std::snprintf(tmp.data(), tmp.size(), "%s", it->second.c_str());
    ExpandMacros(tmp.data(), capacity, INI_EXPAND, mapResolver, data);
    std::snprintf(out, static_cast<size_t>(capacity), "%s", tmp.data());
    // Measures what was stored, because snprintf returns the length it would have needed when the
    // text is cut.
    return static_cast<int>(std::strlen(out));
}

// `size` counts the terminator. Input that does not fit is already cut by snprintf before
// ExpandMacros sees it.
std::string expand(const std::string& text, DWORD flags, int size = 512) {
    std::vector<char> buf(static_cast<size_t>(size));
    std::snprintf(buf.data(), buf.size(), "%s", text.c_str());
    const int n = ExpandMacros(buf.data(), size, flags, mapResolver, nullptr);
    // Checked on every call: the return value is the length of the text left in the buffer.
    EXPECT_EQ(n, static_cast<int>(std::strlen(buf.data())));
    return buf.data();
}

struct FlagCase {
    const char* name;
    const char* input;
    DWORD flags;
    const char* expected;
};
using pelx::testing::PrintTo;

// The TEST_F cases below use this fixture only for its table. They must not call GetParam(), which
// has no value outside TEST_P.
class ExpandFlags : public ::testing::TestWithParam<FlagCase> {
protected:
    void SetUp() override {
        // Assigns the whole table, so names added by one test, such as the long ones below, are
        // gone before the next.
        defs() = {{"Prod", "Pellora"},
                  {"Full", "$Prod$ 910"},
                  {"Padded", "  x  "},
                  {"Quoted", "\"a;b\""},
                  {"Self", "<$Self$>"}};
    }
};

TEST_P(ExpandFlags, Applies) {
    const FlagCase& c = GetParam();
    EXPECT_EQ(expand(c.input, c.flags), c.expected) << c.name;
}

// The low byte of the flags can carry a delimiter: with '#' the ';' is ordinary text. Rows that
// combine flags pin the order of the steps. In "cut before expand" the ";x" goes first, so the ';'
// that "$Quoted$" brings in survives.
const FlagCase kFlagCases[] = {
    {"none", "  a ; b  ", 0, "  a ; b  "},
    {"comment cut", "a ; b", INI_CUT_COMMENT, "a "},
    {"comment cut own delimiter", "a # b ; c", INI_CUT_COMMENT | '#', "a "},
    {"comment cut ignores quotes without 0x100", "\"a;b\" c", INI_CUT_COMMENT, "\"a"},
    {"comment cut honours quotes", "\"a;b\" c; d", INI_CUT_COMMENT | INI_QUOTES, "\"a;b\" c"},
    {"trim leading", "  a  ", INI_TRIM_LEADING, "a  "},
    {"trim trailing", "  a  ", INI_TRIM_TRAILING, "  a"},
    {"raw combination", "  \"x;y\" z ; note", INI_FLAGS_RAW, "\"x;y\" z"},
    {"unquote needs both bits", "\"a\"", INI_UNQUOTE, "\"a\""},
    {"unquote", "\"a\"\"b\" c", INI_QUOTES | INI_UNQUOTE, "a\"b c"},
    {"macro", "$Prod$ x", INI_EXPAND, "Pellora x"},
    {"nested macro", "[$Full$]", INI_EXPAND, "[Pellora 910]"},
    {"undefined macro stays", "a $Nope$ b", INI_EXPAND, "a $Nope$ b"},
    {"lone dollar drops the rest", "cost $5 only", INI_EXPAND, "cost "},
    {"two macros", "$Prod$/$Prod$", INI_EXPAND, "Pellora/Pellora"},
    {"empty name stays", "a$$b", INI_EXPAND, "a$$b"},
    {"no expansion without the flag", "$Prod$", 0, "$Prod$"},
    // Order: comment cut before expansion, trimming after it.
    {"cut before expand", "$Quoted$;x", INI_CUT_COMMENT | INI_EXPAND, "\"a;b\""},
    {"trim after expand", "$Padded$", INI_EXPAND | INI_TRIM_LEADING | INI_TRIM_TRAILING, "x"},
    {"unquote after expand", "$Quoted$", INI_EXPAND | INI_QUOTES | INI_UNQUOTE, "a;b"},
    {"expanded combination", " $Prod$ ; note ", INI_FLAGS_EXPANDED, "Pellora"},
    {"short path of a missing file is empty", "/no/such/file", INI_SHORT_PATH, ""},
    {"short path", "/tmp/../tmp", INI_SHORT_PATH, "/tmp"},
};
INSTANTIATE_TEST_SUITE_P(Table, ExpandFlags, ::testing::ValuesIn(kFlagCases));

TEST_F(ExpandFlags, SelfReferenceStopsAtTheDepthBound) {
    // Each level turns "$Self$" into "<$Self$>", adding two characters. The 4096 bytes leave the
    // depth bound, not the buffer, to end the recursion.
    const std::string out = expand("$Self$", INI_EXPAND, 4096);
    // Every level below the bound adds a pair of brackets; beyond it the
    // text stays as written.
    EXPECT_EQ(out,
              std::string(MACRO_DEPTH_MAX, '<') + "$Self$" + std::string(MACRO_DEPTH_MAX, '>'));
}

// Tests both sides of the limit. Both names are in the table, so only the length can explain why
// the longer one stays as written.
TEST_F(ExpandFlags, LongNameIsNotAMacro) {
    const std::string name(MACRO_NAME_MAX + 1, 'N');
    defs()[name] = "value";
    defs()[std::string(MACRO_NAME_MAX, 'N')] = "fits";
    EXPECT_EQ(expand("$" + name + "$", INI_EXPAND), "$" + name + "$");
    EXPECT_EQ(expand("$" + std::string(MACRO_NAME_MAX, 'N') + "$", INI_EXPAND), "fits");
}

// A resolver that claims more than it was given room for.
int greedyResolver(const char*, char* out, int capacity, void*) {
    // Fills exactly the room it was given, terminator included, but then reports 1000 characters.
    // The caller has to limit that number itself.
    std::memset(out, 'v', static_cast<size_t>(capacity - 1));
    out[capacity - 1] = '\0';
    return 1000;
}

// "abcdef" takes 6 of the 16 bytes, which leaves the resolver 10: nine 'v' and a terminator. The
// result is 6 + 9 = 15 characters, and nothing of "tail" fits.
TEST(ExpandMacros, ResolverGetsTheRemainingRoomAndIsCutToIt) {
    char buf[16] = "abcdef$X$tail";
    // The canary after the buffer must survive.
    struct {
        char b[16];
        // Both members are char arrays, so no padding separates them and a write past b hits the
        // canary at once.
        char canary[8];
    } area{};
    std::memcpy(area.b, buf, sizeof buf);
    std::memcpy(area.canary, "CANARY!", 8);
    const int n = ExpandMacros(area.b, sizeof area.b, INI_EXPAND, greedyResolver, nullptr);
    EXPECT_EQ(n, 15);
    EXPECT_EQ(std::string(area.b), "abcdefvvvvvvvvv");
    EXPECT_STREQ(area.canary, "CANARY!");
}

TEST(ExpandMacros, ResultIsCutToTheBuffer) {
    defs() = {{"Long", std::string(100, 'L')}};
    // The macro itself fits in the 11 bytes; its value of 100 characters is cut to 10 plus the
    // terminator.
    EXPECT_EQ(expand("$Long$", INI_EXPAND, 11), std::string(10, 'L'));
    EXPECT_EQ(expand("0123456789abc", 0, 5), "0123");
}

struct ParamCase {
    const char* list;
    int index;
    DWORD flags;
    const char* expected;
};
// googletest finds this overload through the namespace of ParamCase and prints a readable case
// instead of raw bytes.
void PrintTo(const ParamCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.list) << " [" << c.index << "] flags " << c.flags;
}
class IniParam : public ::testing::TestWithParam<ParamCase> {};

// Fields are numbered from 1. Index 0 and an index past the last field both give an empty string
// and length 0.
TEST_P(IniParam, Field) {
    const ParamCase& c = GetParam();
    char buf[300];
    const int n = GetIniParam(c.list, c.index, buf, sizeof buf, c.flags);
    EXPECT_STREQ(buf, c.expected) << c.list << " #" << c.index;
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected)));
}

// With no delimiter in the flags a comma separates the fields; ';' in the flags replaces it.
// INI_QUOTES keeps a comma inside quotes from splitting, so field 2 of "a,b",c is c. INI_UNQUOTE
// then removes the outer quotes and makes one quote of each doubled pair.
const ParamCase kParamCases[] = {
    {"a,b,c", 1, 0, "a"},
    {"a,b,c", 3, 0, "c"},
    {"a,b,c", 4, 0, ""},
    {"a,b,c", 0, 0, ""},
    {"a,,c", 2, 0, ""},
    {" a , b ", 2, 0, " b "},
    {" a , b ", 2, INI_TRIM_LEADING | INI_TRIM_TRAILING, "b"},
    {"x;y;z", 2, ';', "y"},
    {"\"a,b\",c", 1, 0, "\"a"},
    {"\"a,b\",c", 1, INI_QUOTES, "\"a,b\""},
    {"\"a,b\",c", 2, INI_QUOTES, "c"},
    {"\"a,b\",c", 1, INI_QUOTES | INI_UNQUOTE, "a,b"},
    {" \"say \"\"hi\"\"\" ,c", 1, INI_QUOTES | INI_UNQUOTE | INI_TRIM_LEADING | INI_TRIM_TRAILING,
     "say \"hi\""},
};
INSTANTIATE_TEST_SUITE_P(Table, IniParam, ::testing::ValuesIn(kParamCases));

TEST(IniParamLimits, MissingListAndLongField) {
    char buf[400];
    EXPECT_EQ(GetIniParam(nullptr, 1, buf, sizeof buf, 0), 0);
    EXPECT_STREQ(buf, "");
    const std::string longField(300, 'f');
    // The buffer has room for all 300 characters, so the 255 is a limit on the field itself. The
    // call below is limited by its buffer: 4 bytes hold "abc" and the terminator.
    EXPECT_EQ(GetIniParam(longField.c_str(), 1, buf, sizeof buf, 0), 255);
    char small[4];
    EXPECT_EQ(GetIniParam("abcdef", 1, small, sizeof small, 0), 3);
    EXPECT_STREQ(small, "abc");
}

}  // namespace
