// Manual duplex: fronts and turned-over backs back in reading order.

#include "pelx/viewer/manualduplex.h"

#include <gtest/gtest.h>

#include <string>

namespace pelx::viewer {
namespace {

struct DuplexCase {
    const char* name;
    int fronts, backs;
    bool reversed;
    std::optional<std::vector<int>> order;
};
void PrintTo(const DuplexCase& c, std::ostream* os) {
    *os << c.name;
}

class ManualDuplexTest : public ::testing::TestWithParam<DuplexCase> {};

TEST_P(ManualDuplexTest, GivesThePageOrder) {
    const DuplexCase& c = GetParam();
    EXPECT_EQ(manualDuplexOrder(c.fronts, c.backs, c.reversed), c.order);
}

// Scan order: fronts 0..F-1, then backs F.. as they came out of the feeder.
INSTANTIATE_TEST_SUITE_P(
    Stacks, ManualDuplexTest,
    ::testing::Values(DuplexCase{"ThreeAndThree", 3, 3, true, std::vector<int>{0, 5, 1, 4, 2, 3}},
                      DuplexCase{"LastBackMissing", 3, 2, true, std::vector<int>{0, 4, 1, 3, 2}},
                      DuplexCase{"FaceUpFeeder", 3, 3, false, std::vector<int>{0, 3, 1, 4, 2, 5}},
                      DuplexCase{"FaceUpLastBackMissing", 3, 2, false,
                                 std::vector<int>{0, 3, 1, 4, 2}},
                      DuplexCase{"OneSheet", 1, 1, true, std::vector<int>{0, 1}},
                      DuplexCase{"OneSheetNoBack", 1, 0, true, std::vector<int>{0}},
                      DuplexCase{"Empty", 0, 0, true, std::vector<int>{}},
                      DuplexCase{"SheetLost", 3, 1, true, std::nullopt},
                      DuplexCase{"SheetAdded", 3, 4, true, std::nullopt},
                      DuplexCase{"Negative", -1, 0, true, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A five-page letter printed on both sides: the third sheet's back is blank.
// Dropped after interleaving or left out of the scan, the letter reads 1-5.
TEST(ManualDuplexPagesTest, BlankLastBackIsDroppedEitherWay) {
    const std::vector<std::string> fronts = {"p1", "p3", "p5"};
    const std::vector<std::string> turned = {"blank", "p4", "p2"};
    auto all = interleaveDuplex(fronts, turned);
    ASSERT_TRUE(all);
    EXPECT_EQ(*all, (std::vector<std::string>{"p1", "p2", "p3", "p4", "p5", "blank"}));
    all->pop_back();
    const auto withoutBlank =
        interleaveDuplex(fronts, std::vector<std::string>(turned.begin() + 1, turned.end()));
    ASSERT_TRUE(withoutBlank);
    EXPECT_EQ(*withoutBlank, *all);
}

}  // namespace
}  // namespace pelx::viewer
