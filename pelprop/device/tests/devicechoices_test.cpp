/*
 * Checks the mappings between stored device values and page choices, without a window or a device.
 * The volume, switch and language tests are single calls with fixed inputs. The ScanEmailState
 * tests instead drive one object step by step, because the result of setImageType depends on the
 * state it starts from.
 */
#include "pelx/device/devicechoices.h"

#include <gtest/gtest.h>

#include <set>

using namespace pelx::device;

namespace {

struct VolumeCase {
    int64_t device;
    int button;
};
// GoogleTest finds this printer by argument-dependent lookup, so it must stay in the namespace of
// VolumeCase.
void PrintTo(const VolumeCase& c, std::ostream* os) {
    *os << "device " << c.device << " -> button " << c.button;
}

class VolumeButton : public ::testing::TestWithParam<VolumeCase> {};

// The cases imply levels 0, 33, 67 and 100 for buttons 0 to 3: 50 is above 33, so it gets button
// 2. A value past the last level, 101, also gets button 2, not 3.
TEST_P(VolumeButton, IsTheFirstLevelNotBelowTheDevicesVolume) {
    EXPECT_EQ(volumeButton(GetParam().device), GetParam().button);
}

INSTANTIATE_TEST_SUITE_P(Levels, VolumeButton,
                         ::testing::Values(VolumeCase{-5, 0}, VolumeCase{0, 0}, VolumeCase{1, 1},
                                           VolumeCase{33, 1}, VolumeCase{50, 2}, VolumeCase{67, 2},
                                           VolumeCase{100, 3}, VolumeCase{101, 2}));

TEST(SoftwareEnable, SetsTheThreeSwitchesAndKeepsOtherBits) {
    EXPECT_EQ(softwareEnableBits(0x30, true, false, true), 0x35);
    // Switches must be cleared as well as set: 0x37 loses 1 and 4, keeps 2 and the foreign 0x30,
    // and gives 0x32.
    EXPECT_EQ(softwareEnableBits(0x37, false, true, false), 0x32);
    EXPECT_EQ(softwareEnableBits(0, false, false, false), 0);
}

TEST(OcrLanguages, EachCodeIsListedOnceWithItsOwnText) {
    std::set<int> codes;
    std::set<UINT> texts;
    for (const OcrLanguage& l : ocrLanguages()) {
        EXPECT_TRUE(codes.insert(l.code).second) << "code " << l.code;
        EXPECT_TRUE(texts.insert(l.stringId).second) << "string " << l.stringId;
    }
    for (int code : {1, 2, 3, 4, 5, 10, 11, 55, 56, 57})
        EXPECT_TRUE(codes.count(code)) << "code " << code;
}

TEST(ScanEmailState, BlackAndWhiteStartsAt150DpiAndHasNoCompression) {
    ScanEmailState s;  // colour, 150 dpi, compression 1
    s.resolution = 1;  // 100 dpi
    s.compression = 2;
    s.setImageType(kImageBlackWhite);
    EXPECT_EQ(s.resolution, 0);  // 150 dpi, first of the short list
    EXPECT_EQ(s.resolutionCount(), 3);
    EXPECT_EQ(s.compression, -1);
    EXPECT_FALSE(s.crop);

    s.resolution = 2;  // 300 dpi
    s.setImageType(kImageGrey);
    EXPECT_EQ(s.resolution, 4);   // still 300 dpi in the long list
    EXPECT_EQ(s.compression, 2);  // as before black and white
    EXPECT_TRUE(s.crop);

    s.setImageType(kImageColour);  // grey to colour moves nothing
    EXPECT_EQ(s.resolution, 4);
    EXPECT_EQ(s.compression, 2);
}

TEST(ScanEmailState, ReadAsBlackAndWhiteTakesTheStandardCompressionForColour) {
    ScanEmailState s;
    // The fields are set directly, so setImageType has seen no earlier colour compression that it
    // could bring back.
    s.imageType = kImageBlackWhite;
    s.compression = -1;
    s.resolution = 1;
    s.setImageType(kImageColour);
    EXPECT_EQ(s.compression, 1);
    EXPECT_EQ(s.resolution, 3);
}

}  // namespace
