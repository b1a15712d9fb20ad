// The dialog's choices as the device gets them, and the statuses that end a
// copy normally or bring up a box.

#include <gtest/gtest.h>

#include "copyboxes.h"
#include "copyparameters.h"
#include "pelvdi03.h"

namespace pelx::start::copy {
namespace {

TEST(CopyParameters, TheDialogsIndexesMapToTheDevicesValues) {
    const CopyParameters p = copyParameters({3, 150, 12, 0, 2, 4, 9});
    EXPECT_EQ(p.level, 75);
    EXPECT_EQ(p.size, 150);
    EXPECT_EQ(p.count, 12);
    EXPECT_EQ(p.first, 2u);
    EXPECT_EQ(p.layout, 0);
    EXPECT_EQ(p.list, 6u);
    EXPECT_EQ(p.extra, 9u);
    // Indexes past either end take the nearest value instead of reading
    // outside the tables.
    const CopyParameters q = copyParameters({9, 100, 1, -1, 7, 99, 0});
    EXPECT_EQ(q.level, 100);
    EXPECT_EQ(q.first, 2u);
    EXPECT_EQ(q.layout, 0);
    EXPECT_EQ(q.list, 8u);
}

struct StatusCase {
    LONG status;
    bool normal;
    bool box;
};
void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.status;
}

class CopyStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(CopyStatus, NormalEndAndBox) {
    EXPECT_EQ(isNormalEnd(GetParam().status), GetParam().normal);
    EXPECT_EQ(showsErrorBox(GetParam().status), GetParam().box);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, CopyStatus,
    ::testing::Values(StatusCase{0, true, false}, StatusCase{0x70000, true, false},
                      StatusCase{VDI_E_SHORT_PAGE, true, false},
                      StatusCase{VDI_E_DEVICE_NOT_RESPONDING, false, true},
                      StatusCase{VDI_E_FEEDER_JAM, false, true},
                      StatusCase{-1916, false, true},  // between the ranges: told all the same
                      StatusCase{VDI_E_PRINTER_TIMEOUT, false, true},
                      StatusCase{static_cast<LONG>(0x8004F881), false, true},  // low bits -1919
                      StatusCase{VDI_E_NO_PAPER, false, true},
                      StatusCase{VDI_E_CONNECTION_LOST, false, true},
                      StatusCase{VDI_E_ABORTED, false, false},
                      StatusCase{VDI_E_CANCELLED_AT_DEVICE, false, false}));

TEST(CopyErrorText, EndsWithTheStatusInHexadecimalAndStaysShort) {
    const std::string t = copyErrorText(VDI_E_PRINTER_JAM);
    EXPECT_NE(t.find("\n\n"), std::string::npos);
    EXPECT_NE(t.find("(0xF87F)"), std::string::npos) << t;
    EXPECT_LE(t.size(), 256u);
}

}  // namespace
}  // namespace pelx::start::copy
