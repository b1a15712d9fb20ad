/*
 * Checks the ini profile calls against real files: a test puts a text in place, makes a C-style or
 * pelx::profile call, and compares the returned count, the buffer or the file as it stands
 * afterwards. Tables of cases cover buffer sizes, parsing, integers and edits; single tests cover
 * refusals, permissions, huge files, low memory, links and repeated reads. The tests share a
 * fixture with one path, file_, and a test that moves its file must point file_ at the new place
 * before it uses the helpers again.
 */
#include "pelx/profile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "pelx/atomicfile.h"
#include "pelx/testing/asnobody.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/testing/memorycap.h"
#include "pelx/testing/printcase.h"

namespace fs = std::filesystem;

namespace {

class ProfileTest : public pelx::testing::IsolatedTest {
protected:
    // Sets the path but creates no file, so a test that does not call put() starts with the file
    // absent. The base set-up runs before tempDir() is used.
    void SetUp() override {
        IsolatedTest::SetUp();
        file_ = (tempDir() / "test.ini").string();
    }
    void put(const std::string& text) { ASSERT_TRUE(pelx::writeFileAtomically(file_, text)); }
    // Reads the raw bytes without the ini parser, so a test sees what a write left on disk,
    // including comments, line ends and duplicates.
    std::string contents() const {
        std::string text;
        pelx::readWholeFile(file_, &text);
        return text;
    }
    // The value through the C call with a roomy buffer.
    std::string get(const char* section, const char* key, const char* def = "<none>") {
        char buf[512];
        DWORD n = GetPrivateProfileString(section, key, def, buf, sizeof buf, file_.c_str());
        // Built from the returned count, so a wrong count shows up as a wrong string even when the
        // bytes in the buffer are right.
        return std::string(buf, n);
    }
    const char* file() const { return file_.c_str(); }

    std::string file_;
};

// What the call wrote: the buffer is filled with '#' first.
struct Filled {
    DWORD result;
    std::string bytes;  // all `size` bytes of the buffer
};

// Allocates four bytes more than the call is told about and expects them to be '#' still. With
// size 0 the whole buffer is that guard, and the bytes returned are empty.
Filled callString(const char* section, const char* key, const char* def, DWORD size,
                  const char* file) {
    std::string buf(size + 4, '#');
    DWORD n = GetPrivateProfileString(section, key, def, buf.data(), size, file);
    EXPECT_EQ(buf.substr(size), "####") << "wrote past the buffer";
    return {n, buf.substr(0, size)};
}

using namespace std::string_literals;

// ---- the buffer rules ------------------------------------------------------

struct BufferCase {
    const char* name;
    const char* section;  // nullptr: list sections
    const char* key;      // nullptr: list keys
    DWORD size;
    // The count leaves out the last NUL. In a list the NUL after an item counts too, so One and
    // Two give 4 + 4 = 8. A cut value gives size - 1, a cut list size - 2.
    DWORD result;
    // Covers exactly `size` bytes, so '#' marks those the call must leave alone: the 8-byte list
    // and its final NUL in a buffer of 12 leave three.
    std::string bytes;
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BufferCase. Failures then show the case name instead of a dump of the struct.
void PrintTo(const BufferCase& c, std::ostream* os) {
    *os << c.name;
}

class BufferRules : public ProfileTest, public ::testing::WithParamInterface<BufferCase> {};

TEST_P(BufferRules, ResultAndBytesAsTheOriginal) {
    // The sizes in the table are worked out from this text: the section list takes 8 bytes plus a
    // final NUL, the key list of Two 6 plus one. A change here shifts the expected results.
    put("[One]\nlong=abcdef\n[Two]\nk1=1\nk2=2\n");
    const BufferCase& c = GetParam();
    Filled f = callString(c.section, c.key, "dflt", c.size, file());
    EXPECT_EQ(f.result, c.result);
    EXPECT_EQ(f.bytes, c.bytes);
}

// The s suffix keeps the embedded NULs, where a plain literal would end at the first one.
// SectionListCutInName shows the list rule: size 7 leaves 5 bytes for the list, "One\0T", and then
// the two closing NULs. The same list needs size 10 to come back as complete with 8.
INSTANTIATE_TEST_SUITE_P(
    Profile, BufferRules,
    ::testing::Values(
        BufferCase{"ValueFits", "One", "long", 8, 6, "abcdef\0#"s},
        BufferCase{"ValueExactlyFits", "One", "long", 7, 6, "abcdef\0"s},
        BufferCase{"ValueCutToSizeMinusOne", "One", "long", 4, 3, "abc\0"s},
        BufferCase{"ValueSizeOne", "One", "long", 1, 0, "\0"s},
        BufferCase{"ValueSizeZeroWritesNothing", "One", "long", 0, 0, ""s},
        BufferCase{"DefaultCut", "One", "missing", 3, 2, "df\0"s},
        BufferCase{"SectionList", nullptr, nullptr, 12, 8, "One\0Two\0\0###"s},
        // The list and its final NUL fill the buffer: counted as cut.
        BufferCase{"SectionListExactFitIsCut", nullptr, nullptr, 9, 7, "One\0Two\0\0"s},
        BufferCase{"SectionListOneSpare", nullptr, nullptr, 10, 8, "One\0Two\0\0#"s},
        // A list that does not fit: size-2 bytes of it, then two NULs.
        BufferCase{"SectionListCutInName", nullptr, nullptr, 7, 5, "One\0T\0\0"s},
        BufferCase{"SectionListCutAtBoundary", nullptr, nullptr, 6, 4, "One\0\0\0"s},
        BufferCase{"SectionListOneShort", nullptr, nullptr, 8, 6, "One\0Tw\0\0"s},
        BufferCase{"SectionListSizeTwo", nullptr, nullptr, 2, 0, "\0\0"s},
        BufferCase{"KeyList", "two", nullptr, 10, 6, "k1\0k2\0\0###"s},
        BufferCase{"KeyListCut", "two", nullptr, 5, 3, "k1\0\0\0"s},
        BufferCase{"KeyListOfMissingSectionIsEmpty", "none", nullptr, 4, 0, "\0\0##"s},
        BufferCase{"KeyListExactFitIsCut", "two", nullptr, 7, 5, "k1\0k2\0\0"s},
        BufferCase{"NullSectionIgnoresKey", nullptr, "k1", 10, 8, "One\0Two\0\0#"s}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike a read of one key, a section read keeps the quotes around a value and lists a key that
// has no '='. Blanks around names and values go, and so do comment lines.
TEST_F(ProfileTest, SectionReadFollowsTheListRules) {
    put("[S]\n a = 1 \nflag\n; note\nb=\"q\"\n");
    char buf[64];
    DWORD n = GetPrivateProfileSection("s", buf, sizeof buf, file());
    // The count is 4 + 5 + 6 = 15; one more byte takes in the NUL that closes the list.
    EXPECT_EQ(std::string(buf, n + 1), "a=1\0flag\0b=\"q\"\0\0"s);

    char small[8];
    std::memset(small, '#', sizeof small);
    // Size 8 leaves 6 bytes for entries, "a=1\0fl", so the second entry is cut in its name and two
    // NULs follow.
    EXPECT_EQ(GetPrivateProfileSection("S", small, sizeof small, file()), 6u);
    EXPECT_EQ(std::string(small, 8), "a=1\0fl\0\0"s);

    EXPECT_EQ(GetPrivateProfileSectionNames(buf, sizeof buf, file()), 2u);
    EXPECT_EQ(std::string(buf, 3), "S\0\0"s);
}

// ---- reading ----------------------------------------------------------------

struct ReadCase {
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    std::string expected;
};
using pelx::testing::PrintTo;

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadRules : public ProfileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadRules, Value) {
    put(GetParam().text);
    EXPECT_EQ(get(GetParam().section, GetParam().key), GetParam().expected);
}

// Quotes go after trimming, and just one outer pair, when the first and last characters match: "a"
// and "b" becomes a" and "b. FirstSectionWins shows that the search stops at the first section of
// that name: b stands in the second copy and is not found, even though the first copy lacks it.
INSTANTIATE_TEST_SUITE_P(
    Profile, ReadRules,
    ::testing::Values(
        ReadCase{"Plain", "[s]\nk=v\n", "s", "k", "v"},
        ReadCase{"CaseBlindNames", "[Scan Settings]\nResolution=300\n", "SCAN settings",
                 "resolution", "300"},
        ReadCase{"Trimmed", "[s]\n  k  =   two words \t\n", "s", "k", "two words"},
        ReadCase{"DoubleQuotesRemoved", "[s]\nk= \" padded \" \n", "s", "k", " padded "},
        ReadCase{"SingleQuotesRemoved", "[s]\nk='x'\n", "s", "k", "x"},
        ReadCase{"MismatchedQuotesKept", "[s]\nk=\"x'\n", "s", "k", "\"x'"},
        ReadCase{"InnerQuotesKept", "[s]\nk=\"a\" and \"b\"\n", "s", "k", "a\" and \"b"},
        ReadCase{"LoneQuoteKept", "[s]\nk=\"\n", "s", "k", "\""},
        ReadCase{"FirstKeyWins", "[s]\nk=1\nK=2\n", "s", "k", "1"},
        ReadCase{"FirstSectionWins", "[s]\na=1\n[S]\na=2\nb=3\n", "s", "b", "<none>"},
        ReadCase{"CommentIsNoKey", "[s]\n;k=1\n  ; k=2\n", "s", "k", "<none>"},
        ReadCase{"HashIsNoComment", "[s]\n#k=1\n", "s", "#k", "1"},
        // A line without '=' is a key without a value: the default is read,
        // and it still hides a later copy.
        ReadCase{"KeyWithoutEqualsReadsDefault", "[s]\nflag\n", "s", "flag", "<none>"},
        ReadCase{"KeyWithoutEqualsHidesLaterCopy", "[s]\nflag\nFLAG=1\n", "s", "flag", "<none>"},
        ReadCase{"EmptyValueIsNotDefault", "[s]\nk=\n", "s", "k", ""},
        ReadCase{"EqualsInValue", "[s]\nk=a=b\n", "s", "k", "a=b"},
        ReadCase{"KeyAboveAnySectionIsIgnored", "k=1\n[s]\n", "s", "k", "<none>"},
        ReadCase{"CrLfLines", "[s]\r\nk=v\r\n", "s", "k", "v"},
        ReadCase{"ByteOrderMark", "\xEF\xBB\xBF[s]\nk=v\n", "s", "k", "v"},
        ReadCase{"NoFinalNewline", "[s]\nk=v", "s", "k", "v"},
        ReadCase{"HeaderWithoutBracket", "[s\nk=v\n", "s", "k", "v"},
        ReadCase{"BlanksAroundHeader", "  [ s ]  trailing\nk=v\n", "s", "k", "v"},
        ReadCase{"Utf8Value", "[s]\nk=Größe\n", "s", "k", "Größe"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileTest, MissingFileReadsAsDefaults) {
    file_ = (tempDir() / "absent.ini").string();
    EXPECT_EQ(get("s", "k", "fallback"), "fallback");
    // A null default is read as an empty string.
    EXPECT_EQ(get("s", "k", nullptr), "");
    // Trailing blanks of a default are dropped, as the original does.
    EXPECT_EQ(get("s", "k", " pad  "), " pad");
    EXPECT_EQ(GetPrivateProfileInt("s", "k", 7, file()), 7u);
    // A read must not create the file it looked for.
    EXPECT_FALSE(fs::exists(file_));
}

struct IntCase {
    const char* name;
    const char* value;
    int expected;
};
void PrintTo(const IntCase& c, std::ostream* os) {
    *os << c.name << " \"" << c.value << '"';
}

class IntRules : public ProfileTest, public ::testing::WithParamInterface<IntCase> {};

TEST_P(IntRules, ConvertsAsTheOriginal) {
    put("[s]\nk=" + std::string(GetParam().value) + "\n");
    // The default is 99, which tells two cases apart: an empty value gives the default, while text
    // without a number gives 0. The cast lets the table hold signed numbers, so 4294967295 comes
    // out as -1.
    EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("s", "k", 99, file())), GetParam().expected);
}

// Quotes are removed before the conversion and leading blanks are skipped, so "  300" in quotes is
// 300. After 0x the digits run to the first character that is not hexadecimal: 0x1g gives 1, and
// 0xg has none and gives 0.
INSTANTIATE_TEST_SUITE_P(
    Profile, IntRules,
    ::testing::Values(IntCase{"Decimal", "42", 42}, IntCase{"Negative", "-17", -17},
                      IntCase{"Plus", "+5", 5}, IntCase{"TrailingTextEnds", "12abc", 12},
                      IntCase{"BlankEnds", "12 34", 12}, IntCase{"NoNumber", "abc", 0},
                      IntCase{"Hex", "0x10", 16}, IntCase{"HexUpper", "0X1f", 31},
                      IntCase{"NegativeHex", "-0x10", -16}, IntCase{"HexEndsAtNonDigit", "0x1g", 1},
                      IntCase{"HexWithoutDigits", "0x", 0}, IntCase{"HexPrefixThenText", "0xg", 0},
                      IntCase{"LeadingZeroIsNotOctal", "010", 10},
                      IntCase{"EightAfterZero", "08", 8},
                      IntCase{"BlanksInsideQuotes", "\"  300\"", 300}, IntCase{"Empty", "", 99},
                      IntCase{"Wraps", "4294967295", -1}, IntCase{"SignAlone", "-", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- writing ----------------------------------------------------------------

TEST_F(ProfileTest, WriteCreatesFileSectionAndKey) {
    EXPECT_TRUE(WritePrivateProfileString("Main", "Name", "first", file()));
    EXPECT_TRUE(WritePrivateProfileString("Main", "Other", "2", file()));
    EXPECT_TRUE(WritePrivateProfileString("Second", "x", "y", file()));
    // Matches the existing names without regard to case and changes the value alone; the file
    // keeps the spelling Main and Name from the first write.
    EXPECT_TRUE(WritePrivateProfileString("main", "NAME", "changed", file()));
    EXPECT_EQ(contents(), "[Main]\nName=changed\nOther=2\n[Second]\nx=y\n");
}

TEST_F(ProfileTest, RewriteKeepsEverythingItDoesNotChange) {
    // Mixes in what a parser might drop on the way through: a byte order mark, CRLF line ends,
    // text above the first section, lines that are no entries and a blank line.
    const std::string original =
        "\xEF\xBB\xBF; leading comment\r\n"
        "stray line above sections\r\n"
        "[A]\r\n"
        "  key =  old  \r\n"
        "garbage without meaning\r\n"
        "=no key\r\n"
        "\r\n"
        "; about B\r\n"
        "[B]\r\n"
        "b=1\r\n";
    put(original);
    // The matched line is built anew as key=value, so its indentation and the blanks around '='
    // go, while the lines around it stay.
    ASSERT_TRUE(WritePrivateProfileString("A", "key", "new", file()));
    // Section A runs up to the [B] header, so the new key lands after the last line before it,
    // even below the comment about B. The new line takes the CRLF ending of the file.
    ASSERT_TRUE(WritePrivateProfileString("a", "added", "1", file()));
    EXPECT_EQ(contents(),
              "\xEF\xBB\xBF; leading comment\r\n"
              "stray line above sections\r\n"
              "[A]\r\n"
              "key=new\r\n"
              "garbage without meaning\r\n"
              "=no key\r\n"
              "\r\n"
              "; about B\r\n"
              "added=1\r\n"
              "[B]\r\n"
              "b=1\r\n");
}

TEST_F(ProfileTest, NullValueDeletesKeyAndNullKeyDeletesSection) {
    put("[A]\nk=1\nj=2\n[B]\nb=1\n; note\n");
    EXPECT_TRUE(WritePrivateProfileString("a", "K", nullptr, file()));
    EXPECT_EQ(get("A", "k"), "<none>");
    EXPECT_EQ(contents(), "[A]\nj=2\n[B]\nb=1\n; note\n");

    // Without a key the header goes together with the lines up to the next header. The note at the
    // end belongs to [B] and stays.
    EXPECT_TRUE(WritePrivateProfileString("A", nullptr, nullptr, file()));
    EXPECT_EQ(contents(), "[B]\nb=1\n; note\n");

    // Deleting what is not there succeeds and creates nothing.
    const std::string absent = (tempDir() / "absent.ini").string();
    EXPECT_TRUE(WritePrivateProfileString("x", "y", nullptr, absent.c_str()));
    EXPECT_TRUE(WritePrivateProfileString("x", nullptr, nullptr, absent.c_str()));
    EXPECT_FALSE(fs::exists(absent));
}

// ---- duplicates, lists and where edits land --------------------------------

enum class Op { SectionNames, KeyNames, Write, DeleteKey, DeleteSection };

// Fields that an operation does not use are null in the table.
struct EditCase {
    const char* name;
    const char* before;
    Op op;
    const char* section;
    const char* key;
    const char* value;
    // A list read: its items joined by '|'; an edit: the whole file after it.
    const char* expected;
};

void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

class EditRules : public ProfileTest, public ::testing::WithParamInterface<EditCase> {
protected:
    // Lists the sections when section is null, otherwise the keys of that section. The count
    // includes the NUL after the last item, which is dropped before the others become '|':
    // "A\0b\0" gives "A|b". An empty list gives an empty string.
    std::string list(const char* section) {
        char buf[512];
        DWORD n = GetPrivateProfileString(section, nullptr, "", buf, sizeof buf, file());
        std::string joined(buf, n);
        if (!joined.empty())
            joined.pop_back();
        std::replace(joined.begin(), joined.end(), '\0', '|');
        return joined;
    }
};

TEST_P(EditRules, AsTheOriginal) {
    const EditCase& c = GetParam();
    put(c.before);
    switch (c.op) {
        case Op::SectionNames:
            // The list reads return here because their expected text is a list; the edits break
            // out of the switch to have the whole file compared.
            EXPECT_EQ(list(nullptr), c.expected);
            return;
        case Op::KeyNames:
            EXPECT_EQ(list(c.section), c.expected);
            return;
        case Op::Write:
            EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, file()));
            break;
        case Op::DeleteKey:
            EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, nullptr, file()));
            break;
        case Op::DeleteSection:
            EXPECT_TRUE(WritePrivateProfileString(c.section, nullptr, nullptr, file()));
            break;
    }
    EXPECT_EQ(contents(), c.expected);
}

// WriteGoesToFirstDuplicateSection adds b=3 to the first [s] although the second copy already has
// a b; that one stays at 2, hidden from reads. In a key list flag is left out for want of '=',
// while j= is kept, since an empty value is still a value.
INSTANTIATE_TEST_SUITE_P(
    Profile, EditRules,
    ::testing::Values(
        EditCase{"SectionListKeepsDuplicates", "[A]\n[b]\n[a]\n[B]\n[A]\n", Op::SectionNames,
                 nullptr, nullptr, nullptr, "A|b|a|B|A"},
        EditCase{"SectionListSkipsEmptyName", "[]\n[A]\n", Op::SectionNames, nullptr, nullptr,
                 nullptr, "A"},
        EditCase{"KeyListLeavesOutKeysWithoutValue", "[s]\nflag\nk=1\nother\nj=\n", Op::KeyNames,
                 "s", nullptr, nullptr, "k|j"},
        EditCase{"KeyListOfFirstDuplicateSection", "[s]\na=1\n[S]\nb=2\n", Op::KeyNames, "s",
                 nullptr, nullptr, "a"},
        EditCase{"WriteGoesToFirstDuplicateSection", "[s]\na=1\n[S]\nb=2\n", Op::Write, "S", "b",
                 "3", "[s]\na=1\nb=3\n[S]\nb=2\n"},
        EditCase{"NewKeyAfterTrailingComment", "[s]\na=1\n; about t\n[t]\n", Op::Write, "s", "b",
                 "2", "[s]\na=1\n; about t\nb=2\n[t]\n"},
        EditCase{"NewKeyAfterTrailingBlank", "[s]\na=1\n\n[t]\n", Op::Write, "s", "b", "2",
                 "[s]\na=1\n\nb=2\n[t]\n"},
        EditCase{"NewKeyAtEndOfLastSection", "[s]\na=1\n\n", Op::Write, "s", "b", "2",
                 "[s]\na=1\n\nb=2\n"},
        EditCase{"NewKeyInEmptySection", "[s]\n[t]\n", Op::Write, "s", "b", "2", "[s]\nb=2\n[t]\n"},
        EditCase{"WriteGivesKeyWithoutValueOne", "[s]\nflag\n", Op::Write, "s", "FLAG", "1",
                 "[s]\nflag=1\n"},
        EditCase{"DeleteKeyRemovesFirstMatchOnly", "[s]\nk=1\nj=2\nK=3\n", Op::DeleteKey, "s", "k",
                 nullptr, "[s]\nj=2\nK=3\n"},
        EditCase{"DeleteKeyWithoutValue", "[s]\nflag\nk=1\n", Op::DeleteKey, "s", "flag", nullptr,
                 "[s]\nk=1\n"},
        EditCase{"DeleteSectionRemovesFirstMatchOnly", "[A]\nk=1\n[B]\nb=1\n[a]\nk=4\n",
                 Op::DeleteSection, "a", nullptr, nullptr, "[B]\nb=1\n[a]\nk=4\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileTest, DeletedFirstCopyLetsTheLaterOneShow) {
    // Three copies of k are stacked here. Deleting the key uncovers k=2 in the same section;
    // deleting the first [A] then makes [a] the first match, and k=3 shows.
    put("[A]\nk=1\nk=2\n[a]\nk=3\n");
    ASSERT_TRUE(WritePrivateProfileString("A", "k", nullptr, file()));
    EXPECT_EQ(get("A", "k"), "2");
    ASSERT_TRUE(WritePrivateProfileString("A", nullptr, nullptr, file()));
    EXPECT_EQ(get("A", "k"), "3");
}

TEST_F(ProfileTest, WriteSectionReplacesItsEntries) {
    put("[A]\nold=1\n; gone with it\nold2=2\n\n[B]\nb=1\n");
    // The list needs a NUL after each entry and one more at its end. The literal holds the first
    // kind, and c_str() adds the closing one.
    EXPECT_TRUE(WritePrivateProfileSection("a", "x=1\0y=2\0"s.c_str(), file()));
    EXPECT_TRUE(WritePrivateProfileSection("New", "z=3\0"s.c_str(), file()));
    // The old entries and the comment among them are gone, but the blank line before [B] stays. A
    // section that was not there is added at the end of the file.
    EXPECT_EQ(contents(), "[A]\nx=1\ny=2\n\n[B]\nb=1\n[New]\nz=3\n");
}

TEST_F(ProfileTest, WritesThatWouldCorruptTheFileAreRefused) {
    put("[A]\nk=1\n");
    // Written as they stand, these would read back as something else. A line break in a value or
    // section name could start a new header, and key "k=x" with value 1 would read as k with the
    // value x=1. "[k]" would become a header and ";k" a comment.
    const char* bad[][3] = {
        {"A", "k", "line\n[Injected]\nx=1"},
        {"A", "k=x", "1"},
        {"A", "[k]", "1"},
        {"A", ";k", "1"},
        {"A", "", "1"},
        {"A]\n[B", "k", "1"},
    };
    for (auto& b : bad)
        EXPECT_FALSE(WritePrivateProfileString(b[0], b[1], b[2], file())) << b[1];
    // The same rule holds for a list of entries: [B] as an item would open a new section.
    EXPECT_FALSE(WritePrivateProfileSection("A", "x=1\0[B]\0"s.c_str(), file()));
    EXPECT_EQ(contents(), "[A]\nk=1\n");
}

TEST_F(ProfileTest, FlushAndNullSectionWrites) {
    put("[A]\nk=1\n");
    // The original reports FALSE for a flush.
    EXPECT_FALSE(WritePrivateProfileString(nullptr, nullptr, nullptr, file()));
    // A key and value without a section have nowhere to go, so the call fails and the file stays
    // as it was.
    EXPECT_FALSE(WritePrivateProfileString(nullptr, "k", "v", file()));
    EXPECT_EQ(contents(), "[A]\nk=1\n");
}

TEST_F(ProfileTest, OutOfMemoryReadsAsDefaultsNotAnAbort) {
    if (!pelx::testing::kCanCapMemory)
        GTEST_SKIP() << "the sanitizers own the address space";
    put("[A]\nk=1\n");
    // Under the size limit, far over what the child may allocate.
    ASSERT_EQ(::truncate(file(), 48 << 20), 0);
    // The value returned by the lambda comes back as code. The file has grown to 48 MiB against a
    // cap of 8 MiB, so loading it whole must fail.
    const int code = pelx::testing::runWithMemoryCap(8 << 20, [&] {
        if (GetPrivateProfileInt("A", "k", 7, file()) != 7)
            return 1;
        // A write has to load the old content before it can change it. If that fails it must give
        // up, or the rest of the file would be lost.
        return WritePrivateProfileString("A", "k", "2", file()) ? 2 : 0;
    });
    EXPECT_EQ(code, 0) << "-1: died, 1: read, 2: written";
    // The full size shows that the file was not replaced by a shorter one.
    EXPECT_EQ(fs::file_size(file_), 48u << 20);
}

// The file in a folder anyone may write, owned by `owner` with `mode`.
void shareFile(const fs::path& dir, const std::string& file, uid_t owner, mode_t mode) {
    ::chmod(dir.c_str(), 0711);
    // The folder gets its mode from a separate chmod, because the umask would take bits away from
    // one set at creation.
    fs::create_directory(dir / "shared");
    ::chmod((dir / "shared").c_str(), 0777);
    // This moves the file, so the caller must point file_ at shared/test.ini afterwards.
    fs::rename(file, dir / "shared" / "test.ini");
    ASSERT_EQ(::chown((dir / "shared" / "test.ini").c_str(), owner, owner), 0);
    ASSERT_EQ(::chmod((dir / "shared" / "test.ini").c_str(), mode), 0);
}

TEST_F(ProfileTest, ReadOnlyFileIsReadButNeverReplaced) {
    put("[A]\nk=1\n");
    // The file belongs to the user the child runs as, but its mode forbids writing. The folder is
    // open to all, so a replacement by rename would succeed; the refusal has to come from the
    // profile code looking at the file itself.
    shareFile(tempDir(), file_, pelx::testing::kNobody, 0444);
    file_ = (tempDir() / "shared" / "test.ini").string();
    const int code = pelx::testing::runAsNobody(tempDir() / "nobody", [&] {
        // The default is 0 and the file holds 1, so this proves a real read before the two writes
        // are tried.
        if (GetPrivateProfileInt("A", "k", 0, file()) != 1)
            return 1;
        if (WritePrivateProfileString("A", "k", "2", file()))
            return 2;
        return WritePrivateProfileString("A", nullptr, nullptr, file()) ? 3 : 0;
    });
    EXPECT_EQ(code, 0) << "1: not read, 2: written, 3: section deleted";
    EXPECT_EQ(contents(), "[A]\nk=1\n");
}

TEST_F(ProfileTest, UnreadableFileIsNeverRewritten) {
    put("[A]\nk=1\nmany=lines\n");
    // Owned by root with mode 0600, so the child cannot read it, though the open folder would let
    // it put another file in its place. Taking the unreadable file for an empty one would leave
    // just the new key.
    shareFile(tempDir(), file_, 0, 0600);
    file_ = (tempDir() / "shared" / "test.ini").string();
    const int code = pelx::testing::runAsNobody(tempDir() / "nobody", [&] {
        // Getting the default 7 back, not the stored 1, confirms that the file really is
        // unreadable to the child.
        if (GetPrivateProfileInt("A", "k", 7, file()) != 7)
            return 1;
        return WritePrivateProfileString("A", "new", "1", file()) ? 2 : 0;
    });
    EXPECT_EQ(code, 0) << "1: read, 2: written";
    EXPECT_EQ(contents(), "[A]\nk=1\nmany=lines\n");
}

TEST_F(ProfileTest, HugeFileIsRefusedNotRead) {
    put("[A]\nk=1\n");
    constexpr off_t kHuge = 3LL << 30;
    ASSERT_EQ(::truncate(file(), kHuge), 0);  // sparse: no disk used
    // The key stands in the first bytes of the file, so the default shows that the size alone led
    // to the refusal.
    EXPECT_EQ(get("A", "k"), "<none>");
    char buf[16];
    // The section list takes the same way out and comes back empty.
    EXPECT_EQ(GetPrivateProfileSectionNames(buf, sizeof buf, file()), 0u);
    EXPECT_EQ(GetPrivateProfileInt("A", "k", 5, file()), 5u);
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "2", file()));
    EXPECT_EQ(fs::file_size(file_), static_cast<uintmax_t>(kHuge));
}

TEST_F(ProfileTest, SomethingOtherThanAFileReadsAsEmptyAndIsNotWritten) {
    // A directory takes the place of the file, so the path exists but has no text to read.
    fs::create_directory(file_);
    EXPECT_EQ(get("A", "k"), "<none>");
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "1", file()));
    const fs::path fifo = tempDir() / "fifo.ini";
    // Nothing has this pipe open for writing, so a plain blocking open for reading would wait
    // without end.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(GetPrivateProfileInt("A", "k", 5, fifo.c_str()), 5u);  // and does not block
}

TEST_F(ProfileTest, WriteThroughSymbolicLinkKeepsTheLink) {
    put("[A]\nk=1\n");
    const fs::path link = tempDir() / "link.ini";
    fs::create_symlink(file_, link);
    // Renaming a new file onto the link's path would replace the link by a regular file. The write
    // must reach the target, which contents() reads through file_.
    EXPECT_TRUE(WritePrivateProfileString("A", "k", "2", link.c_str()));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contents(), "[A]\nk=2\n");
}

// ---- the cache ---------------------------------------------------------------

TEST_F(ProfileTest, ReadsNeverSeeAStaleParse) {
    // Rewritten in place: same file, same size, mostly the same clock tick, so
    // only the content tells the versions apart.
    for (int i = 0; i < 200; ++i) {
        // One digit at a time keeps the size the same from round to round.
        const std::string v = std::to_string(i % 10);
        // The stream is a temporary that closes at the end of this statement, so the text has been
        // written out before get() reads it.
        std::ofstream(file_, std::ios::binary | std::ios::trunc) << "[A]\nk=" << v << "\n";
        ASSERT_EQ(get("A", "k"), v);
    }
    fs::remove(file_);
    // A parse kept from the last round must not outlive the file.
    EXPECT_EQ(get("A", "k"), "<none>");
}

// ---- search and user profile --------------------------------------------------

TEST_F(ProfileTest, BareNamesLiveInTheDataRoot) {
    EXPECT_EQ(pelx::profile::resolveIniPath("oplimit.ini"), rootPath() / "oplimit.ini");
    ASSERT_TRUE(pelx::writeFileAtomically(rootPath() / "peltest.ini", "[T]\nk=found\n"));
    // The name is matched without regard to case, and the result carries the spelling found on
    // disk.
    EXPECT_EQ(pelx::profile::resolveIniPath("PELTEST.INI"), rootPath() / "peltest.ini");
    EXPECT_EQ(pelx::profile::readString("PELTEST.INI", "t", "K"), "found");

    // With the data root gone, the write has to create the folder again as well as the file.
    fs::remove_all(rootPath());
    EXPECT_TRUE(pelx::profile::writeString("fresh.ini", "S", "k", "v"));
    EXPECT_TRUE(fs::exists(rootPath() / "fresh.ini"));
}

TEST_F(ProfileTest, UserProfileIsWinIniInTheDataRoot) {
    EXPECT_EQ(pelx::profile::userProfilePath(), rootPath() / "win.ini");
    EXPECT_TRUE(WriteProfileString("Devices", "Count", "3"));
    char buf[16];
    // These calls name no file. The count is 1 for the single character "3", and the section and
    // key match in another case here too.
    EXPECT_EQ(GetProfileString("devices", "count", "", buf, sizeof buf), 1u);
    EXPECT_STREQ(buf, "3");
    EXPECT_EQ(GetProfileInt("Devices", "Count", 0), 3u);
    // Reading the same key by its full path shows that the value really went into win.ini.
    EXPECT_EQ(pelx::profile::readString((rootPath() / "win.ini").string(), "Devices", "Count"),
              "3");
}

}  // namespace
