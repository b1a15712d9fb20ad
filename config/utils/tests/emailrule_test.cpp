/*
 * Checks the pure decision behind the choice of e-mail client, with no registry, ini file or
 * installed program involved. Each table row supplies the four inputs of chooseEmailClient and the
 * number it must return. The parameterised test passes them on in order and compares, so a new
 * rule needs only a new row.
 */
#include <gtest/gtest.h>

#include "pelx/testing/printcase.h"
#include "pelx/utils/emailclient.h"

using namespace pelx::utils;

namespace {

// The aol flags stand for versions 3, 4, 5 and 6 in that order, and an AOL answer is the flag's
// index plus 2: version 5 has index 2 and gives 4. For client, nullopt means there is no device
// ini, while -1 means the ini has no "Client" entry.
struct EmailCase {
    const char* name;
    bool mapi;
    std::array<bool, 4> aol;
    bool enabled;
    std::optional<LONG> client;
    int expected;
};
using pelx::testing::PrintTo;

class EmailRuleTest : public ::testing::TestWithParam<EmailCase> {};

TEST_P(EmailRuleTest, ChoosesTheClient) {
    const auto& c = GetParam();
    EXPECT_EQ(chooseEmailClient({c.mapi, c.aol, c.enabled, c.client}), c.expected);
}

constexpr std::array<bool, 4> kNone{}, kAol3{true, false, false, false},
    kAol4{false, true, false, false}, kAol56{false, false, true, true},
    kAll{true, true, true, true};

// Client values 1, 2 and 7 all lead to the first installed AOL version, so the stored number does
// not select the version. Without a device ini the answer is 1 even when MAPI is unavailable.
INSTANTIATE_TEST_SUITE_P(
    Rules, EmailRuleTest,
    ::testing::Values(EmailCase{"Nothing", false, kNone, true, -1, 0},
                      EmailCase{"MapiOnly", true, kNone, true, -1, 1},
                      EmailCase{"MapiNoDeviceIni", true, kAol3, true, std::nullopt, 1},
                      EmailCase{"MapiDeviceChoseMapi", true, kAol3, true, 0, 1},
                      EmailCase{"OnlyAol4ClientMissing", false, kAol4, true, -1, 3},
                      EmailCase{"OnlyAol4NoDeviceIni", false, kAol4, true, std::nullopt, 1},
                      EmailCase{"AolDisabledNoMapi", false, kAol4, false, -1, 0},
                      // AOL stays the answer for a device set to a client even when
                      // "AolEnable" is 0, as long as MAPI made a client available.
                      EmailCase{"AolDisabledWithMapi", true, kAol4, false, 1, 3},
                      EmailCase{"FirstInstalledWins", true, kAll, true, 2, 2},
                      EmailCase{"Aol5Before6", false, kAol56, true, 7, 4},
                      EmailCase{"Aol6Only", false, {false, false, false, true}, true, -1, 5}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
