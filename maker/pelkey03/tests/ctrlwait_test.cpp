// The hook's wait for the Ctrl keys on a fake clock: released keys end it at
// once, a key held for ever ends it at the limit.

#include <gtest/gtest.h>

#include "pelkey03.h"

namespace {

using namespace std::chrono_literals;

struct FakeClock {
    std::chrono::milliseconds t{0};
    pelkey::WaitClock clock() {
        return {[this] { return t; }, [this](std::chrono::milliseconds d) { t += d; }};
    }
};

TEST(CtrlReleaseWait, EndsWhenReleasedOrAtTheLimit) {
    struct Case {
        int downForMs;  // -1: held for ever
        bool released;
        std::chrono::milliseconds elapsedAtMost;
    };
    const Case cases[] = {{0, true, 0ms}, {150, true, 160ms}, {-1, false, 2010ms}};
    for (const auto& c : cases) {
        FakeClock fake;
        const bool released = pelkey::WaitForCtrlRelease(
            [&] { return c.downForMs < 0 || fake.t.count() < c.downForMs; }, fake.clock());
        EXPECT_EQ(released, c.released) << c.downForMs;
        EXPECT_LE(fake.t, c.elapsedAtMost) << c.downForMs;
        if (c.downForMs < 0) {
            EXPECT_GE(fake.t, pelkey::kCtrlReleaseLimit);
        }
    }
}

}  // namespace
