// The parameters of a scan to e-mail from the device ini's "ScanToEmail".

#include <gtest/gtest.h>

#include <fstream>

#include "emailparameters.h"
#include "pelx/testing/isolatedtest.h"

namespace pelx::start {
namespace {

struct EmailCase {
    const char* name;
    const char* section;  // lines of "ScanToEmail"; null: no device ini at all
    // dpi, bits, data type, compression, contrast, crop
    LONG expected[6];
};

void PrintTo(const EmailCase& c, std::ostream* os) {
    *os << c.name;
}

class EmailParameters : public pelx::testing::IsolatedTest,
                        public ::testing::WithParamInterface<EmailCase> {};

TEST_P(EmailParameters, FollowTheSection) {
    const EmailCase& c = GetParam();
    std::string ini;
    if (c.section) {
        ini = (tempDir() / "device.ini").string();
        std::ofstream(ini) << "[ScanToEmail]\n" << c.section;
    }
    const ScnParameters p = emailScanParameters(ini);
    EXPECT_EQ(p.XResolution, c.expected[0]);
    EXPECT_EQ(p.YResolution, c.expected[0]);
    EXPECT_EQ(p.BitsPerPixel, c.expected[1]);
    EXPECT_EQ(p.DataType, c.expected[2]);
    EXPECT_EQ(p.Compression, c.expected[3]);
    EXPECT_EQ(p.Contrast, c.expected[4]);
    EXPECT_EQ(p.CropMode, c.expected[5]);
    EXPECT_EQ(p.Scale, 100);
    EXPECT_EQ(p.OcrScan, 0);
    EXPECT_EQ(p.ScanMode, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EmailParameters,
    ::testing::Values(
        // No device ini: the table's defaults, not whatever was there before.
        EmailCase{"NoIni", nullptr, {150, 24, 6, 4, 50, 1}},
        EmailCase{"EmptySection", "", {150, 24, 6, 4, 50, 1}},
        EmailCase{"Grey300", "ImageType=1\nResolution=4\n", {300, 8, 6, 4, 50, 1}},
        // One bit per pixel raises the index by two.
        EmailCase{"BwIndex1", "ImageType=0\nResolution=1\n", {200, 1, 5, 4, 50, 1}},
        EmailCase{"BwIndex3OutOfTable", "ImageType=0\nResolution=3\n", {150, 1, 5, 4, 50, 1}},
        EmailCase{"BwNoResolution", "ImageType=0\n", {150, 1, 5, 4, 50, 1}},
        EmailCase{"Colour75", "Resolution=0\n", {75, 24, 6, 4, 50, 1}},
        EmailCase{"ResolutionTooLarge", "Resolution=9\n", {150, 24, 6, 4, 50, 1}},
        EmailCase{"Brightness", "Brightness=4\nCompression=0\nCrop=0\n", {150, 24, 6, 39, 100, 2}},
        EmailCase{
            "Odd", "ImageType=7\nBrightness=9\nCompression=5\nCrop=3\n", {150, 24, 6, 0, 50, 1}},
        EmailCase{"LowCompression", "Compression=2\nBrightness=0\n", {150, 24, 6, 1, 0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelx::start
