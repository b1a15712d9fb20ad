// What the library tells the device: record bytes, the colour setting, the
// upload mode word and the page file's format.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pelx/scanformats.h"

namespace pelx::scan {
namespace {

// Builds the input for the cases in this file. One-bit images get their own data type and no
// compression, and deeper ones get compression 39. Contrast 75 and compression 39 show up again in
// the expected record bytes, so a change here must be matched there. The default crop of 2 is a
// value that makeScanParms turns into 0.
ScnParameters params(LONG dpi, LONG bits, LONG ocr = 0, LONG crop = 2, LONG mode = 0) {
    ScnParameters p{};
    p.XResolution = p.YResolution = dpi;
    p.BitsPerPixel = bits;
    p.DataType = bits == 1 ? 5 : 6;
    p.Compression = bits == 1 ? 0 : 39;
    p.Contrast = 75;
    p.Scale = 100;
    p.OcrScan = ocr;
    p.CropMode = crop;
    p.ScanMode = mode;
    return p;
}

// Copies the object's raw memory, so the comparison also covers field order, widths and any
// padding. The expected bytes assume a host that stores the low byte first.
template <class T>
std::vector<BYTE> bytesOf(const T& value) {
    std::vector<BYTE> out(sizeof value);
    std::memcpy(out.data(), &value, sizeof value);
    return out;
}

// Six two-byte fields and three four-byte ones make the 24 bytes that the size field states. The
// device is asked for 300 dpi (0x012C), and the factor 2 brings the result back to the requested
// 600.
TEST(ScanRecordTest, SixHundredDpiGreyAsksForThreeHundredEnlargedTwice) {
    const VDISCANPARMS r = makeScanParms(params(600, 8, 0, 0, 3));
    const std::vector<BYTE> expected = {
        24,   0,        // size
        8,    0,        // bits per pixel
        0x2C, 1,        // 300 dpi
        75,   0,        // contrast
        39,   0,        // compression
        2,    0,        // enlargement
        2,    0, 0, 0,  // crop mode 0 -> crop and straighten (2)
        0,    0, 0, 0,  // not for text recognition
        3,    0, 0, 0,  // scan mode
    };
    EXPECT_EQ(bytesOf(r), expected);
}

// Resolutions above 300 become 300 with a factor, so 1200 gives 300 and 4; up to 300 they pass
// unchanged with factor 0, not 1. Crop 0 becomes 2, 1 stays 1, and other values give 0. A scan
// mode outside 0 to 3, negative ones included, falls back to 0.
TEST(ScanRecordTest, FieldRules) {
    const struct {
        ScnParameters in;
        WORD resolution, enlarge;
        DWORD crop, scanMode;
    } cases[] = {
        {params(1200, 24), 300, 4, 0, 0},
        {params(300, 24, 0, 1), 300, 0, 1, 0},
        {params(75, 1, 1, 2, 2), 75, 0, 0, 2},
        {params(150, 8, 0, 7, 9), 150, 0, 0, 0},  // crop other than 0/1, mode above 3
        {params(200, 8, 0, 0, -1), 200, 0, 2, 0},
    };
    for (const auto& c : cases) {
        const VDISCANPARMS r = makeScanParms(c.in);
        EXPECT_EQ(r.wResolution, c.resolution) << c.in.XResolution;
        EXPECT_EQ(r.wEnlarge, c.enlarge) << c.in.XResolution;
        EXPECT_EQ(r.dwCrop, c.crop) << c.in.CropMode;
        EXPECT_EQ(r.dwScanMode, c.scanMode) << c.in.ScanMode;
        EXPECT_EQ(r.dwOcrScan, static_cast<DWORD>(c.in.OcrScan));
    }
}

// Compares bytes rather than numbers, so a setting left in the host's byte order would fail here.
TEST(ScanRecordTest, ColourSettingIsNineBigEndianNumbers) {
    const std::array<BYTE, 18> expected = {0x01, 0x40, 0xFF, 0xE4, 0xFF, 0xCE, 0xFF, 0xD6, 0x01,
                                           0x65, 0xFF, 0xD8, 0x00, 0x02, 0xFF, 0x96, 0x01, 0x5F};
    EXPECT_EQ(colourSettingBytes(), expected);
}

// The flag switches the last hex digit between E and D. A second argument of 1 adds 0x90, while 0
// and 2 leave those bits clear.
TEST(ScanRecordTest, UploadModeWord) {
    EXPECT_EQ(uploadModeWord(false, 0), 0x150Eu);
    EXPECT_EQ(uploadModeWord(false, 1), 0x159Eu);
    EXPECT_EQ(uploadModeWord(true, 1), 0x159Du);
    EXPECT_EQ(uploadModeWord(true, 2), 0x150Du);
}

struct FormatCase {
    const char* what;
    ScnParameters parameters;
    bool twain;
    std::string extension;
    WORD code;
    WORD pages;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FormatCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.what;
}

class FileFormatTest : public ::testing::TestWithParam<FormatCase> {};

// The chosen code is passed on to makeUploadConfig, which ties the page count to the format: code
// 11 gives 500 pages, the other codes tested give 1.
TEST_P(FileFormatTest, ExtensionCodeAndPageCount) {
    const FormatCase& c = GetParam();
    const FileFormat f = chooseFileFormat(c.parameters, c.twain);
    EXPECT_EQ(f.extension, c.extension);
    EXPECT_EQ(f.code, c.code);
    const VDIUPLOADCFG cfg = makeUploadConfig("/images/pelx1.x", f.code);
    EXPECT_STREQ(cfg.szPath, "/images/pelx1.x");
    EXPECT_EQ(cfg.wPageCount, c.pages);
    EXPECT_EQ(cfg.wReserved, 0);
    EXPECT_EQ(cfg.wFormat, c.code);
}

// Grey and colour become jpg at 600 dpi and above but bmp at 300, and the TWAIN flag forces bmp
// even where jpg or tif would be chosen. For one-bit pages the text recognition flag decides
// between tif and dcx, whatever the resolution. The lambda's names must be unique and purely
// alphanumeric to be valid test names.
INSTANTIATE_TEST_SUITE_P(
    Formats, FileFormatTest,
    ::testing::Values(FormatCase{"grey600", params(600, 8), false, "jpg", 7, 1},
                      FormatCase{"colour1200", params(1200, 24), false, "jpg", 7, 1},
                      FormatCase{"grey600twain", params(600, 8), true, "bmp", 14, 1},
                      FormatCase{"colour300", params(300, 24), false, "bmp", 14, 1},
                      FormatCase{"bw", params(300, 1), false, "dcx", 11, 500},
                      FormatCase{"bwocr", params(300, 1, 1), false, "tif", 12, 1},
                      FormatCase{"bwtwain", params(300, 1, 1), true, "bmp", 14, 1},
                      FormatCase{"bwenlarged", params(600, 1), false, "dcx", 11, 500}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace pelx::scan
