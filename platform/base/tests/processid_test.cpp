/*
 * Tests the stat parser on fixed lines, then follows a real child through its life: running under
 * a misleading name, ended but not collected, and gone. Two pipes keep the child at a known stage,
 * so the checks on a running process cannot race with its exit.
 */
#include "pelx/processid.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace {

struct StatCase {
    const char* name;
    std::string text;
    std::optional<pelx::ProcessStat> expected;  // nullopt: refused
};

// Failure output shows the case name through this in place of the raw bytes of the struct.
void PrintTo(const StatCase& c, std::ostream* os) {
    *os << c.name;
}

// Fields 4..21 as the kernel writes them, then the start time (field 22).
const std::string kMiddle = "1 1 1 0 -1 4194560 100 0 0 0 0 0 0 0 20 0 1 0 ";

class ParseStat : public ::testing::TestWithParam<StatCase> {};

TEST_P(ParseStat, ReadsStateAndStartTime) {
    const StatCase& c = GetParam();
    pelx::ProcessStat st;
    const bool ok = pelx::parseProcessStat(c.text, &st);
    // Asserted first, because the expected value is read below only when both sides agree that
    // there is one.
    ASSERT_EQ(ok, c.expected.has_value());
    if (ok) {
        EXPECT_EQ(st.state, c.expected->state);
        EXPECT_EQ(st.startTime, c.expected->startTime);
    }
}

// In the second case the name itself contains ") Z 9 (", so counting from the first ')' would give
// Z where R is right. The cut case stops after field 21, one short of the start time.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseStat,
    ::testing::Values(
        StatCase{"plain", "42 (pelscan) S " + kMiddle + "123456 7 8\n",
                 pelx::ProcessStat{'S', 123456}},
        StatCase{"name_with_blanks_and_parens", "42 (a) Z 9 (b) R " + kMiddle + "77 1\n",
                 pelx::ProcessStat{'R', 77}},
        StatCase{"zombie_last_field", "42 (x) Z " + kMiddle + "5\n", pelx::ProcessStat{'Z', 5}},
        StatCase{"cut_before_start_time", "42 (x) S " + kMiddle, std::nullopt},
        StatCase{"no_name", "42 x S " + kMiddle + "5\n", std::nullopt},
        StatCase{"start_time_not_a_number", "42 (x) S " + kMiddle + "5x 1\n", std::nullopt},
        StatCase{"empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A child renames itself to something that looks like more fields; its
// identity stays the same, and it counts as ended once it exits, even before
// it is collected.
TEST(ProcessIdTest, FollowsARenamedChildUntilItEnds) {
    int go[2];
    int ready[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_NAME, "x) R 1 2 (y", 0, 0, 0);
        char c = 'r';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(go[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    const pelx::ProcessId id = pelx::ProcessId::of(child);
    EXPECT_EQ(id.pid, child);
    // The child started later than this process, but both may fall in the same clock tick, hence
    // not strictly greater.
    EXPECT_GE(id.startTime, pelx::ProcessId::self().startTime);
    EXPECT_TRUE(id.isAlive());
    // The same ID with a start time one tick off stands for a reused ID. The extra parentheses
    // keep the comma from splitting the macro's argument.
    EXPECT_FALSE((pelx::ProcessId{child, id.startTime + 1}.isAlive())) << "another process";

    // This byte ends the child's blocking read and lets it exit.
    ASSERT_EQ(::write(go[1], &c, 1), 1);
    pelx::ProcessStat st;
    // Polls for about two seconds at least before giving up. waitpid would collect the child and
    // so remove the zombie state being tested.
    for (int i = 0; i < 2000 && pelx::readProcessStat(child, &st) && !st.ended(); ++i)
        ::usleep(1000);
    EXPECT_TRUE(st.ended());
    EXPECT_FALSE(id.isAlive()) << "a zombie has ended";
    EXPECT_TRUE(pelx::ProcessId::of(child).empty());
    ::waitpid(child, nullptr, 0);
    // Once collected, the process has no stat file left to read.
    EXPECT_FALSE(pelx::readProcessStat(child, &st));
    for (int fd : {go[0], go[1], ready[0], ready[1]})
        ::close(fd);
}

}  // namespace
