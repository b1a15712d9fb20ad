// The resource tables' named IDs: what the code's header gets, and the
// tables refused.

#include <gtest/gtest.h>

#include <fstream>

#include "pelx/testing/isolatedtest.h"
#include "restable.h"

namespace pelx::res {
namespace {

class RestableTest : public pelx::testing::IsolatedTest {
protected:
    // Puts the text into table.txt in the test's own folder and reads it back through readTable.
    // The stream is a temporary, so it is flushed and closed at the end of its statement, before
    // readTable opens the file.
    TableResult read(const std::string& text) {
        const auto path = tempDir() / "table.txt";
        std::ofstream(path) << text;
        TableResult result;
        readTable(path, result);
        return result;
    }
};

TEST_F(RestableTest, NamedIdsBecomeConstantsAndKeepTheirStrings) {
    const TableResult r = read(
        "[strings]\n"
        "8765 NoPaper = The feeder is empty.\n"
        "8766 = Unnamed\n"
        "8782\tEmptyPage =   \"Keep \\\"it\\\"?\\n\"\n");
    // The message calls front() only when the check fails, and then there is an error to show.
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    // An ASSERT, because the lines below index into the items.
    ASSERT_EQ(r.items.size(), 3u);
    EXPECT_EQ(r.items[0].id, 8765u);
    EXPECT_EQ(std::string(r.items[0].data.begin(), r.items[0].data.end()), "The feeder is empty.");
    EXPECT_TRUE(r.items[0].name.empty()) << "a named ID is still a numbered resource";

    const std::string header = namedIdHeader(r.names, "pelx::resid::test", "table.txt");
    EXPECT_NE(header.find("namespace pelx::resid::test {"), std::string::npos) << header;
    EXPECT_NE(header.find("inline constexpr std::uint32_t NoPaper = 8765;"), std::string::npos);
    EXPECT_NE(header.find("inline constexpr std::uint32_t EmptyPage = 8782;"), std::string::npos);
    // 8766 has no name in the table, so the header has nothing to declare for it.
    EXPECT_EQ(header.find("8766"), std::string::npos);

    // Both ends belong to the range: 8766 and 8782 are its bounds and must both appear, while
    // 8765, one below, must not.
    const std::string table = stringTable(r.items, 8766, 8782, "table.txt");
    EXPECT_EQ(table.find("8765"), std::string::npos) << "outside the range";
    EXPECT_NE(table.find("{8766, \"Unnamed\"},"), std::string::npos) << table;
    // Reading resolved the escapes to a real quote and newline. The row must escape them again to
    // be a valid C++ literal.
    EXPECT_NE(table.find("{8782, \"Keep \\\"it\\\"?\\n\"},"), std::string::npos) << table;
}

TEST_F(RestableTest, NamesThatCannotServeTheCodeAreRefused) {
    struct Case {
        const char* table;
        const char* error;
    };
    // Every table breaks one rule, so exactly one error is expected. "Twice" is refused although
    // its two IDs differ, since one constant cannot hold both 1 and 2.
    const Case cases[] = {
        {"[strings]\n1 Twice = a\n2 Twice = b\n", "given twice"},
        {"[strings]\n1 9Lives = a\n", "not a name"},
        {"[strings]\n1 No-Paper = a\n", "not a name"},
        {"[bitmaps]\nlogo Logo = logo.png\n", "only a numbered resource"},
    };
    for (const Case& c : cases) {
        const TableResult r = read(c.table);
        ASSERT_EQ(r.errors.size(), 1u) << c.table;
        EXPECT_NE(r.errors[0].find(c.error), std::string::npos) << r.errors[0];
        EXPECT_NE(r.errors[0].find("table.txt:"), std::string::npos) << r.errors[0];
    }
}

}  // namespace
}  // namespace pelx::res
