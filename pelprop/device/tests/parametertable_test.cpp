/*
 * Checks how a ParameterTableSession changes device parameters 270 to 287 and puts them back.
 * Creating a session reads the current values and writes the standard row. After that, cancel()
 * restores what was read and accept() writes the row of the chosen level. FakeParameters stands in
 * for the device and records the order of the writes.
 */
#include "pelx/device/parametertable.h"

#include <gtest/gtest.h>

#include <map>

using namespace pelx::device;

namespace {

// The device's parameters; 275 cannot be read.
struct FakeParameters {
    std::map<DWORD, LONG> values;
    std::vector<DWORD> written;
    // The functions capture this, so the object must outlive the session and stay where it is.
    ParameterAccess access() {
        return {[this](DWORD n) -> std::optional<LONG> {
                    // Only reading fails; a write to 275 is still stored.
                    if (n == 275)
                        return std::nullopt;
                    return values[n];
                },
                [this](DWORD n, LONG v) {
                    values[n] = v;
                    written.push_back(n);
                }};
    }
};

FakeParameters before() {
    FakeParameters p;
    for (DWORD n = 270; n <= 287; ++n)
        p.values[n] = static_cast<LONG>(1000 + n);
    return p;
}

TEST(ParameterTable, OpeningWritesTheStandardRowAndCancelPutsBackWhatWasRead) {
    FakeParameters p = before();
    ParameterTableSession session(p.access());
    EXPECT_EQ(p.values[270], 46);
    EXPECT_EQ(p.values[287], 147);
    session.cancel();
    for (DWORD n = 270; n <= 287; ++n) {
        if (n == 275)
            EXPECT_EQ(p.values[n], 100) << "not read: keeps the standard value, no made-up one";
        else
            EXPECT_EQ(p.values[n], static_cast<LONG>(1000 + n)) << "parameter " << n;
    }
}

TEST(ParameterTable, OkWritesTheChosenLevelInOrder) {
    struct Case {
        std::optional<int> level;
        LONG first, last;
    };
    // Levels 0, 5 and 12 have rows of their own. No level, or 13, which is out of range, gives the
    // standard row from 46 to 147.
    for (const Case& c : {Case{0, 69, 203}, Case{5, 50, 157}, Case{12, 22, 90},
                          Case{std::nullopt, 46, 147}, Case{13, 46, 147}}) {
        FakeParameters p = before();
        ParameterTableSession session(p.access());
        // Drops the writes made on opening, so that only those of accept() are counted.
        p.written.clear();
        session.accept(c.level);
        EXPECT_EQ(p.values[270], c.first) << "level " << c.level.value_or(-1);
        EXPECT_EQ(p.values[287], c.last) << "level " << c.level.value_or(-1);
        ASSERT_EQ(p.written.size(), kTableColumns);
        for (size_t i = 0; i < kTableColumns; ++i)
            EXPECT_EQ(p.written[i], 270 + i);
    }
}

}  // namespace
