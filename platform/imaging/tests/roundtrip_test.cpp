// Every format the kit writes, at every depth it allows: saved, loaded back
// and compared pixel by pixel with the picture that went in.

#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>

#include "pelx/testing/isolatedtest.h"
#include "testimages.h"

namespace pelx::imaging::test {
namespace {

// One row of the table below. A tolerance above 0 does more than loosen the comparison: it also
// selects the smooth picture and turns on the check of the mean error.
struct Case {
    int32_t format;
    int depth;
    // Differs from depth where the file cannot keep it: a 16-bit image saved as TIFF comes back
    // with 24 bits.
    int loadedDepth;  // what the file gives back
    int tolerance;    // per channel; lossy formats only
    bool qtReads;     // Qt's own reader opens the file too
};
// GoogleTest finds this overload by the argument's type and uses it to describe the parameter;
// otherwise it would print the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << "format " << c.format << ", " << c.depth << " bits";
}

// Test names must be unique and may hold only letters, digits and underscores. Format and depth
// together are unique in the table, so a second row with the same pair would need something more
// in its name.
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return "format" + std::to_string(info.param.format) + "_" + std::to_string(info.param.depth) +
           "bit";
}

// clang-format off
const Case kCases[] = {
    {kFormatPcx, 1, 1, 0, false}, {kFormatPcx, 4, 4, 0, false},
    {kFormatPcx, 8, 8, 0, false}, {kFormatPcx, 24, 24, 0, false},
    {kFormatDcx, 1, 1, 0, false}, {kFormatDcx, 24, 24, 0, false},
    {kFormatMultiPagePcx, 8, 8, 0, false},
    {kFormatGif, 8, 8, 0, true},
    {kFormatTiff, 1, 1, 0, true}, {kFormatTiff, 4, 4, 0, true}, {kFormatTiff, 8, 8, 0, true},
    {kFormatTiff, 16, 24, 0, true}, {kFormatTiff, 24, 24, 0, true},
    {kFormatTiffLzw, 8, 8, 0, true}, {kFormatTiffLzw, 16, 24, 0, true},
    {kFormatTiffLzw, 24, 24, 0, true}, {kFormatTiffLzw, 32, 24, 0, true},
    {kFormatBmp, 1, 1, 0, true}, {kFormatBmp, 4, 4, 0, true}, {kFormatBmp, 8, 8, 0, true},
    {kFormatBmp, 16, 16, 0, true}, {kFormatBmp, 24, 24, 0, true}, {kFormatBmp, 32, 32, 0, true},
    {kFormatBmpOs2, 1, 1, 0, false}, {kFormatBmpOs2, 4, 4, 0, false},
    {kFormatBmpOs2, 8, 8, 0, false}, {kFormatBmpOs2, 24, 24, 0, false},
    {kFormatBmpRle8, 8, 8, 0, true},
    {kFormatTiffPackBits, 1, 1, 0, true}, {kFormatTiffPackBits, 8, 8, 0, true},
    {kFormatTiffPackBits, 16, 24, 0, true}, {kFormatTiffPackBits, 24, 24, 0, true},
    {kFormatTiffCcittRle, 1, 1, 0, true}, {kFormatTiffG3, 1, 1, 0, true},
    {kFormatTiffG3_2d, 1, 1, 0, true}, {kFormatTiffG4, 1, 1, 0, true},
    {kFormatPng, 1, 1, 0, true}, {kFormatPng, 8, 8, 0, true}, {kFormatPng, 16, 24, 0, true},
    {kFormatPng, 24, 24, 0, true}, {kFormatPng, 32, 24, 0, true},
    // Lossy: a smooth picture, compared with a tolerance.
    {kFormatJpeg, 8, 8, 12, true}, {kFormatJpeg, 24, 24, 24, true},
    {kFormatJpegProgressive, 24, 24, 24, true},
    {kFormatTiffJpeg, 8, 8, 12, true}, {kFormatTiffJpeg, 24, 24, 24, true},
};
// clang-format on

class RoundTrip : public pelx::testing::IsolatedTest, public ::testing::WithParamInterface<Case> {};

// Saves one picture and checks the file three ways: by its header through fileInfo, by the kit's
// own loader and, where possible, by Qt's reader. A width of 67 leaves 3 pixels in the last byte
// at 1 bit and half a byte at 4 bits.
TEST_P(RoundTrip, PixelsComeBack) {
    const Case c = GetParam();
    const bool lossy = c.tolerance > 0;
    // Odd sizes make row padding and partial bytes matter.
    ImageRecord original = lossy ? makeGradient(67, 45, c.depth) : makePattern(67, 45, c.depth);
    // The extension comes from the format table, but the format itself is set in the options.
    const auto file = tempDir() / ("page." + std::string(fileFormatInfo(c.format)->extension));
    SaveOptions options;
    options.format = c.format;
    options.bitsPerPixel = c.depth;
    options.quality = 10;
    ASSERT_EQ(saveFile(file, original, options), kSuccess);

    FileInfo info;
    ASSERT_EQ(fileInfo(file, info), kSuccess);
    EXPECT_EQ(info.pageCount, 1);
    EXPECT_EQ(info.width, 67);
    EXPECT_EQ(info.height, 45);
    // The header alone must already announce the depth that loadFile delivers further down.
    EXPECT_EQ(info.bitsPerPixel, c.loadedDepth);

    ImageRecord loaded;
    ASSERT_EQ(loadFile(file, loaded), kSuccess);
    EXPECT_TRUE(loaded.allocated());
    EXPECT_EQ(loaded.bitsPerPixel, c.loadedDepth);
    EXPECT_EQ(info.bitsPerPixel, loaded.bitsPerPixel);
    double mean = 0;
    EXPECT_EQ(countDifferences(original, loaded, c.tolerance, &mean), 0);
    // The tolerance bounds only the worst channel of a pixel. The mean also catches a picture that
    // is slightly wrong everywhere, such as one shifted in brightness by 10.
    if (lossy) {
        EXPECT_LT(mean, 4.0);
    }

    // Resolution survives where the format holds one (GIF does not, OS/2 neither).
    const bool keepsResolution = c.format != kFormatGif && c.format != kFormatBmpOs2;
    if (keepsResolution) {
        // makePattern sets 200 by 100, so swapped axes would show up for the lossless formats.
        EXPECT_EQ(loaded.xResolution, original.xResolution);
        EXPECT_EQ(loaded.yResolution, original.yResolution);
    }

    // A reader that shares no code with the kit's loader guards against a writer and loader that
    // make the same mistake.
    if (c.qtReads) {
        QImageReader reader(QString::fromStdString(file.string()));
        QImage viaQt = reader.read();
        ASSERT_FALSE(viaQt.isNull()) << reader.errorString().toStdString();
        ImageRecord fromQt;
        // With 5 bits per channel the levels lie about 8 apart, so the comparison below allows 8
        // for 16-bit originals, whose own tolerance is 0.
        ASSERT_EQ(fromQImage(viaQt, fromQt), kSuccess);
        // Qt widens 5-bit channels its own way.
        EXPECT_EQ(countDifferences(original, fromQt, c.depth == 16 ? 8 : c.tolerance), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip, ::testing::ValuesIn(kCases), caseName);

// The depth a save takes when none is asked for, from the format's list.
TEST(SaveDepth, ChosenFromTheFormatsDepths) {
    // An expected 0 means no depth can be written, as for an unknown format number. Otherwise the
    // choice may go up (GIF from 1 to 8) or down (TIFF from 32 to 24), and 16 bits become 8 for
    // JPEG and PCX.
    struct {
        int32_t format;
        int bpp;
        int expected;
    } table[] = {
        {kFormatGif, 24, 8},     {kFormatGif, 1, 8},
        {kFormatTiff, 32, 24},   {kFormatTiff, 1, 1},
        {kFormatTiffLzw, 4, 8},  {kFormatJpeg, 4, 8},
        {kFormatJpeg, 16, 8},    {kFormatPcx, 16, 8},
        {kFormatPcx, 32, 24},    {kFormatTiffG4, 24, 1},
        {kFormatBmp, 16, 16},    {kFormatFpx, 24, 0},
        {kFormatPhotoCd, 24, 0}, {999, 8, 0},
    };
    for (const auto& row : table)
        EXPECT_EQ(chooseSaveDepth(row.format, row.bpp), row.expected)
            << row.format << " " << row.bpp;
}

class SaveChecks : public pelx::testing::IsolatedTest {};

TEST_F(SaveChecks, DeeperImagesAreReducedToTheFormatsDepth) {
    // A colour page saved as GIF becomes 8 bits; as G4, 1 bit.
    ImageRecord page = makeGradient(40, 30, 24);
    // No depth is given, so the save has to pick one itself: 8 for GIF and 1 for group 4.
    ASSERT_EQ(saveFile(tempDir() / "a.gif", page, {.format = kFormatGif}), kSuccess);
    ASSERT_EQ(saveFile(tempDir() / "a.tif", page, {.format = kFormatTiffG4}), kSuccess);
    FileInfo gif, g4;
    ASSERT_EQ(fileInfo(tempDir() / "a.gif", gif), kSuccess);
    ASSERT_EQ(fileInfo(tempDir() / "a.tif", g4), kSuccess);
    EXPECT_EQ(gif.bitsPerPixel, 8);
    EXPECT_EQ(g4.bitsPerPixel, 1);
    EXPECT_EQ(g4.compression, 4);  // CCITT group 4
    // The caller's image is not touched by the reduction.
    EXPECT_EQ(page.bitsPerPixel, 24);
}

// Each refusal has its own error code, and each must come before the target is created.
TEST_F(SaveChecks, RefusesDepthsAndFormatsItCannotWrite) {
    ImageRecord page = makePattern(16, 16, 24);
    const auto file = tempDir() / "x";
    EXPECT_EQ(saveFile(file, page, {.format = kFormatFpx}), kErrUnsupportedFormat);
    EXPECT_EQ(saveFile(file, page, {.format = 21}), kErrUnsupportedFormat);
    EXPECT_EQ(saveFile(file, page, {.format = 12345}), kErrUnsupportedFormat);
    // An explicit depth is not adjusted. The same page saves as GIF when the depth is left open,
    // but asking for 24 bits is an error.
    EXPECT_EQ(saveFile(file, page, {.format = kFormatGif, .bitsPerPixel = 24}),
              kErrUnsupportedDepth);
    // Page 2 cannot be added to a format that holds a single page.
    EXPECT_EQ(saveFile(file, page, {.format = kFormatBmp, .page = 2}), kErrSinglePageFormat);
    EXPECT_FALSE(std::filesystem::exists(file));
    ImageRecord empty;
    EXPECT_EQ(saveFile(file, empty, {.format = kFormatBmp}), kErrNoImage);
}

TEST_F(SaveChecks, JpegOfAPaletteImageIsGreyOnlyWhenTheImageIsGrey) {
    // The viewer's rule: 8 bits or fewer go to JPEG as 24 unless the grey test holds.
    ImageRecord grey = makePattern(20, 20, 8, true);
    ImageRecord colour = makePattern(20, 20, 8, false);
    EXPECT_TRUE(isGreyScale(grey));
    EXPECT_FALSE(isGreyScale(colour));
    ASSERT_EQ(saveFile(tempDir() / "g.jpg", grey, {.format = kFormatJpeg, .bitsPerPixel = 8}),
              kSuccess);
    FileInfo info;
    ASSERT_EQ(fileInfo(tempDir() / "g.jpg", info), kSuccess);
    EXPECT_EQ(info.bitsPerPixel, 8);
}

TEST_F(SaveChecks, ReadOnlyTargetIsNotReplaced) {
    const auto file = tempDir() / "locked.bmp";
    ImageRecord page = makePattern(8, 8, 8);
    ASSERT_EQ(saveFile(file, page, {.format = kFormatBmp}), kSuccess);
    const auto before = readBytes(file);
    // Only the file loses its write permission. Its directory stays writable, where POSIX would
    // let a rename replace the file, so the refusal has to come from the target's own permission.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    // Root passes this check whatever the mode bits say, and the test would then prove nothing.
    if (::access(file.c_str(), W_OK) == 0)
        GTEST_SKIP() << "running as root: no read-only files";
    // A different size and depth make sure that a replaced file would differ in its bytes.
    ImageRecord other = makePattern(9, 9, 24);
    EXPECT_EQ(saveFile(file, other, {.format = kFormatBmp}), kErrFileCreate);
    EXPECT_EQ(readBytes(file), before);
}

}  // namespace
}  // namespace pelx::imaging::test
