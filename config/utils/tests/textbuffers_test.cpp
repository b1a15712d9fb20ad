/*
 * Checks the buffer helpers against memory whose protection is known: a writable page followed
 * directly by a restricted one, so that one byte more or less decides the result. The
 * ValidateBuffer tests catch the diagnostics in a vector through the replaceable sink and drop the
 * cached tester switch before and after each test. The copy and conversion tests fill their
 * targets with 'x' first where a missing terminator would otherwise go unseen.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "pelx/profile.h"
#include "pelx/testing/isolatedtest.h"
#include "pelx/utils/textbuffers.h"
#include "writablerange.h"

using namespace pelx::utils;

namespace {

// Two adjoining pages: the first is readable and writable, the second gets the protection asked
// for. A range that starts at `base` is writable up to `page` bytes and fails from `page` + 1.
struct Mapping {
    explicit Mapping(int prot) {
        page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        base = static_cast<char*>(
            ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ::mprotect(base + page, page, prot);
    }
    ~Mapping() { ::munmap(base, 2 * page); }
    std::size_t page;
    char* base;
};

class ValidateBufferTest : public pelx::testing::IsolatedTest {
protected:
    void SetUp() override {
        IsolatedTest::SetUp();
        // The sink is process-wide and captures this fixture, so TearDown has to replace it before
        // the fixture is destroyed.
        setDiagnosticSink([this](const std::string& caption, const std::string& text) {
            boxes.push_back(caption + "|" + text);
        });
        // The switch is kept after its first use; dropping it makes the next bad buffer read the
        // profile again instead of using an earlier test's value.
        reloadTesterSwitches();
    }
    void TearDown() override {
        // An empty function brings back the default output.
        setDiagnosticSink({});
        reloadTesterSwitches();
        IsolatedTest::TearDown();
    }
    std::vector<std::string> boxes;
};

TEST_F(ValidateBufferTest, WritableMemoryPassesAndOtherMemoryGivesNull) {
    Mapping m(PROT_READ);
    std::vector<char> heap(100);
    char stack[16];
    // Static constant data lies in a read-only part of the program, so the pointer stays
    // unwritable even after the const_cast.
    static const char constant[] = "read only";
    EXPECT_EQ(ValidateBuffer(heap.data(), heap.size(), "GetIniParam"), heap.data());
    EXPECT_EQ(ValidateBuffer(stack, sizeof stack, "GetIniParam"), stack);
    EXPECT_EQ(ValidateBuffer(m.base, m.page, "GetIniParam"), m.base);
    EXPECT_EQ(ValidateBuffer(m.base, m.page + 1, "GetIniParam"), nullptr);
    EXPECT_EQ(ValidateBuffer(m.base + m.page, 1, "GetIniParam"), nullptr);
    EXPECT_EQ(ValidateBuffer(const_cast<char*>(constant), sizeof constant, "x"), nullptr);
    EXPECT_EQ(ValidateBuffer(nullptr, 10, "x"), nullptr);
    EXPECT_TRUE(boxes.empty()) << "no diagnostics without the tester switch";
}

// Compares both ways of finding writability with the known answer, and so with each other.
TEST(WritableRange, TheKernelProbeAndTheMemoryMapAgree) {
    Mapping m(PROT_READ);
    // Covers several 4096-byte pages and ends five bytes into another stretch, so ranges need not
    // be whole pages.
    std::vector<char> heap(3 * 4096 + 5);
    const auto at = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
    struct Range {
        std::uintptr_t begin, end;
        bool writable;
    };
    const Range ranges[] = {{at(heap.data()), at(heap.data()) + heap.size(), true},
                            {at(m.base), at(m.base) + m.page, true},
                            {at(m.base), at(m.base) + m.page + 1, false},
                            {at(m.base) + m.page, at(m.base) + 2 * m.page, false},
                            {at(m.base) + 2 * m.page - 1, at(m.base) + 2 * m.page, false}};
    for (const Range& r : ranges) {
        EXPECT_EQ(writableInMaps(r.begin, r.end), r.writable);
        const auto probed = writableByProbe(r.begin, r.end);
        // The probe may have no answer, in which case the memory map result stands alone.
        if (probed) {
            EXPECT_EQ(*probed, r.writable);
        }
    }
    // Offset 4096 lies inside the range, beyond its first bytes, where a probe that steps through
    // pages could leave a changed byte behind.
    heap[4096] = 'k';
    ASSERT_TRUE(writableByProbe(at(heap.data()), at(heap.data()) + heap.size()).value_or(true));
    EXPECT_EQ(heap[4096], 'k') << "the probe writes back what was there";
}

TEST_F(ValidateBufferTest, TesterSwitchShowsTheOperationButNoAddress) {
    ASSERT_TRUE(WritePrivateProfileString("Tester Info", "ValidateBuffer", "1", "PELTEST.INI"));
    // Makes the switch just written count; a value kept from before would hide it.
    reloadTesterSwitches();
    Mapping m(PROT_NONE);
    EXPECT_EQ(ValidateBuffer(m.base + m.page, 8, "FillIniList"), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    // The operation is right-aligned in 25 columns: FillIniList has 11 letters and gets 14 spaces,
    // after the one that follows "in".
    EXPECT_EQ(boxes[0],
              "Software Error|Invalid pointer (8 bytes) allocated in               FillIniList");
    EXPECT_EQ(boxes[0].find("0x"), std::string::npos);
}

TEST(CopyTextBounded, CutsAndAlwaysTerminates) {
    char buf[6];
    std::memset(buf, 'x', sizeof buf);
    // Six bytes hold five characters and the zero, so "abcdefgh" becomes "abcde".
    CopyTextBounded(buf, "abcdefgh", sizeof buf);
    EXPECT_STREQ(buf, "abcde");
    CopyTextBounded(buf, "ab", sizeof buf);
    EXPECT_STREQ(buf, "ab");
    CopyTextBounded(buf, nullptr, sizeof buf);
    EXPECT_STREQ(buf, "");
    // Puts a letter back so that the terminator written for size 1 can be seen.
    buf[0] = 'x';
    CopyTextBounded(buf, "abc", 1);
    EXPECT_EQ(buf[0], '\0');
}

TEST(ByteHelpers, CopyTerminatedAndReverse) {
    char out[5] = {'x', 'x', 'x', 'x', 'x'};
    // The zero inside the source is data and must not end the copy: four bytes go over and the
    // added zero lands in out[4].
    CopyBytesTerminated("ab\0d", out, 4);
    EXPECT_EQ(std::string(out, 5), std::string("ab\0d\0", 5));

    unsigned char bytes[] = {1, 2, 3, 4, 5};
    ReverseBytes(bytes, 5);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 5),
              (std::vector<unsigned char>{5, 4, 3, 2, 1}));
    // Reversing four of the five bytes 5 4 3 2 1 gives 2 3 4 5 and leaves the last 1 alone.
    ReverseBytes(bytes, 4);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 5),
              (std::vector<unsigned char>{2, 3, 4, 5, 1}));
}

// `count` limits the source bytes, not the characters written.
struct SingleByteCase {
    std::string source;
    std::size_t count;
    std::string expected;
};
void PrintTo(const SingleByteCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.source) << " count " << c.count;
}

class SingleByteTest : public ::testing::TestWithParam<SingleByteCase> {};

TEST_P(SingleByteTest, OneQuestionMarkPerCharacter) {
    const auto& c = GetParam();
    // Exactly the count + 1 bytes the function may write, filled with 'x' so that the text ends
    // only where a terminator was written.
    std::vector<char> dst(c.count + 1, 'x');
    ToSingleByteText(c.source.c_str(), dst.data(), c.count);
    EXPECT_STREQ(dst.data(), c.expected.c_str());
}

INSTANTIATE_TEST_SUITE_P(Texts, SingleByteTest,
                         ::testing::Values(SingleByteCase{"plain", 10, "plain"},
                                           SingleByteCase{"plain", 3, "pla"},
                                           SingleByteCase{"M\xC3\xA4rz", 10, "M?rz"},
                                           SingleByteCase{"\xE4\xB8\xAD\xE6\x96\x87!", 10,
                                                          "?"
                                                          "?!"},
                                           SingleByteCase{"a\xF0\x9F\x98\x80", 10, "a?"},
                                           SingleByteCase{"\x80\x80z", 10, "??z"},
                                           SingleByteCase{"", 4, ""}, SingleByteCase{"ab", 0, ""}));

TEST(SingleByteText, NeverReadsAPartnerPastTheCount) {
    // A lead byte at the very end of the counted range, with the page after
    // it unreadable: the partner must not be touched.
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    auto* base = static_cast<char*>(
        ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(base, MAP_FAILED);
    ::mprotect(base + page, page, PROT_NONE);
    // The two bytes end exactly at the page border and no zero follows them, so the count alone
    // has to stop the reading.
    char* text = base + page - 2;
    text[0] = 'a';
    // 0xE4 announces a three-byte character, whose partners would lie in the unreadable page;
    // touching them would crash the test.
    text[1] = '\xE4';
    char out[3];
    ToSingleByteText(text, out, 2);
    EXPECT_STREQ(out, "a?");
    ::munmap(base, 2 * page);
}

}  // namespace
