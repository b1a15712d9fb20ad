// Damaged and lying files: a kit error every time, no crash, no image, and
// no allocation beyond what the bytes could describe.

#include <gtest/gtest.h>

#include <functional>

#include "pelx/testing/isolatedtest.h"
#include "pelx/testing/printcase.h"
#include "testimages.h"

namespace pelx::imaging::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Gives a valid file for the cases to damage. JPEG ignores bpp and uses a 24-bit gradient.
Bytes encoded(int32_t format, int bpp, int32_t w = 40, int32_t h = 30) {
    Bytes b;
    ImageRecord image = format == kFormatJpeg ? makeGradient(w, h, 24) : makePattern(w, h, bpp);
    EXPECT_EQ(saveToMemory(b, image, {.format = format}), kSuccess);
    return b;
}

// Overwrites a little-endian field in place. The offset is not checked, so the buffer must already
// reach past it.
void set16(Bytes& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
// Takes a copy and only ever shortens it: a keep beyond the size leaves the bytes unchanged.
Bytes cut(Bytes b, size_t keep) {
    b.resize(std::min(keep, b.size()));
    return b;
}

// A minimal little-endian TIFF: one uncompressed strip of `dataBytes`.
Bytes tinyTiff(uint32_t width, uint32_t height, uint16_t bps, uint32_t dataBytes) {
    // Little-endian byte order mark, the number 42, and the offset of the first directory, which
    // follows directly at byte 8.
    Bytes b = {'I', 'I', 42, 0, 8, 0, 0, 0};
    // The strip offset adds up what comes before the pixels: 8 bytes of header, a 2-byte entry
    // count, nine entries of 12 bytes and a 4-byte link, so data starts at 122. Adding a tag means
    // changing this sum and the count pushed below.
    struct Tag {
        uint16_t id, type;
        uint32_t value;
    } tags[] = {{256, 4, width},  {257, 4, height},    {258, 3, bps},
                {259, 3, 1},      {262, 3, 1},         {273, 4, 8 + 2 + 9 * 12 + 4},
                {278, 4, height}, {279, 4, dataBytes}, {277, 3, 1}};
    b.push_back(9);
    b.push_back(0);
    for (const Tag& t : tags) {
        // Each entry has a value count of 1. The value is then written as four little-endian
        // bytes, which also suits 16-bit types because their value sits in the first two.
        b.insert(b.end(), {uint8_t(t.id), uint8_t(t.id >> 8), uint8_t(t.type), 0, 1, 0, 0, 0});
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(t.value >> (8 * i)));
    }
    // A zero link ends the chain of directories.
    b.insert(b.end(), {0, 0, 0, 0});
    b.insert(b.end(), dataBytes, 0x55);
    return b;
}

struct BadCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    // A function rather than ready bytes, so the file is encoded while its test runs and a failed
    // save is reported there.
    std::function<Bytes()> make;
    int expected;
};
using pelx::testing::PrintTo;

// Cases built with encoded() start from a file the kit wrote itself, so the change made afterwards
// is what causes the error. The expected code shows which check has to catch it.
const BadCase kCases[] = {
    {"Empty", [] { return Bytes{}; }, kErrUnsupportedFormat},
    {"Garbage", [] { return Bytes(300, 0x77); }, kErrUnsupportedFormat},
    {"FlashPix",
     [] {
         // The signature of an OLE compound document with nothing but zeros after it.
         Bytes b = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
         b.resize(512);
         return b;
     },
     kErrUnsupportedFormat},
    {"BmpTruncatedPixels",
     [] {
         // The pixel rows take 3600 bytes, 30 rows of 120, so half the file keeps the headers and
         // loses pixels.
         Bytes b = encoded(kFormatBmp, 24);
         return cut(b, b.size() / 2);
     },
     kErrFileCorrupt},
    {"BmpTruncatedHeader", [] { return cut(encoded(kFormatBmp, 8), 30); }, kErrFileCorrupt},
    {"BmpTruncatedPalette", [] { return cut(encoded(kFormatBmp, 8), 300); }, kErrFileCorrupt},
    {"BmpHugeDimensions",
     [] {
         Bytes b = encoded(kFormatBmp, 24);
         // Bytes 18 and 22 hold width and height. At 24 bits, 60000 by 60000 needs 10.8 billion
         // bytes, so the size limit must answer before the missing data does.
         set32(b, 18, 60000);
         set32(b, 22, 60000);
         return b;
     },
     kErrImageTooLarge},
    {"BmpLargeButShort",
     [] {
         Bytes b = encoded(kFormatBmp, 8);
         // 400 million bytes at 8 bits. The expected code is corrupt, not too large, so here the
         // shortness of the file has to decide.
         set32(b, 18, 20000);
         set32(b, 22, 20000);
         return b;
     },
     kErrFileCorrupt},
    {"BmpTooManyColours",
     [] {
         Bytes b = encoded(kFormatBmp, 8);
         // The colour count. Eight bits can index 256 entries, so 300 cannot be a valid palette;
         // the 4-bit case below goes just one past its 16.
         set32(b, 46, 300);
         return b;
     },
     kErrInvalidPalette},
    {"BmpFourBitWithSeventeenColours",
     [] {
         Bytes b = encoded(kFormatBmp, 4);
         set32(b, 46, 17);
         return b;
     },
     kErrInvalidPalette},
    {"BmpMostNegativeHeight",
     [] {
         Bytes b = encoded(kFormatBmp, 24);
         // A negative BMP height means rows stored from the top down. This one is -2^31, whose
         // positive counterpart does not fit in 32 signed bits.
         set32(b, 22, 0x80000000u);
         return b;
     },
     kErrFileCorrupt},
    {"BmpZeroWidth",
     [] {
         Bytes b = encoded(kFormatBmp, 24);
         set32(b, 18, 0);
         return b;
     },
     kErrInvalidImageSize},
    {"BmpOddHeaderSize",
     [] {
         Bytes b = encoded(kFormatBmp, 24);
         // The size of the info header, stored in its own first field.
         set32(b, 14, 200);
         return b;
     },
     kErrFileCorrupt},
    {"BmpTwoBitDepth",
     [] {
         Bytes b = encoded(kFormatBmp, 24);
         set16(b, 28, 2);
         return b;
     },
     kErrUnsupportedDepth},
    {"BmpUnknownCompression",
     [] {
         Bytes b = encoded(kFormatBmp, 24);
         set32(b, 30, 9);
         return b;
     },
     kErrUnsupportedCompression},
    {"BmpRleRunsPastTheEnd",
     [] {
         Bytes b = encoded(kFormatBmpRle8, 8);
         // Removes the end of the compressed stream while the headers stay whole, so only the
         // decoder can notice.
         return cut(b, b.size() - 40);
     },
     kErrFileCorrupt},
    {"PcxTruncated",
     [] {
         Bytes b = encoded(kFormatPcx, 24);
         return cut(b, b.size() / 2);
     },
     kErrFileCorrupt},
    {"PcxHugeWindow",
     [] {
         Bytes b = encoded(kFormatPcx, 24);
         // A PCX window gives its last column and row, not its width and height.
         set16(b, 8, 65000);
         set16(b, 10, 65000);
         return b;
     },
     kErrImageTooLarge},
    {"PcxLargeButShort",
     [] {
         Bytes b = encoded(kFormatPcx, 8);
         set16(b, 8, 9999);
         set16(b, 10, 9999);
         // The last column is inclusive, so 9999 means 10000 pixels. The line length is raised to
         // match, or the case would fail for a short line instead of missing data.
         set16(b, 66, 10000);
         return b;
     },
     kErrFileCorrupt},
    {"PcxLineShorterThanWidth",
     [] {
         Bytes b = encoded(kFormatPcx, 8);
         // Four bytes a line cannot hold 40 pixels of 8 bits.
         set16(b, 66, 4);
         return b;
     },
     kErrFileCorrupt},
    {"PcxInvertedWindow",
     [] {
         Bytes b = encoded(kFormatPcx, 8);
         // The first column is now 100, to the right of the last one at 39.
         set16(b, 4, 100);
         return b;
     },
     kErrInvalidImageSize},
    {"PcxUnknownPlanes",
     [] {
         Bytes b = encoded(kFormatPcx, 24);
         b[65] = 7;
         return b;
     },
     kErrUnsupportedDepth},
    {"DcxOffsetBeyondTheFile",
     [] {
         Bytes b = {0xB1, 0x68, 0xDE, 0x3A};
         b.resize(8);
         // The list of page offsets follows the four signature bytes. Its first entry points far
         // beyond this 8-byte file.
         set32(b, 4, 99999);
         return b;
     },
     kErrFileCorrupt},
    {"DcxWithoutPages",
     [] {
         // A zero offset ends the page list, so this one is empty.
         Bytes b = {0xB1, 0x68, 0xDE, 0x3A, 0, 0, 0, 0};
         return b;
     },
     kErrFileCorrupt},
    {"TiffTruncated",
     [] {
         Bytes b = encoded(kFormatTiffLzw, 24, 200, 200);
         return cut(b, b.size() / 3);
     },
     kErrFileCorrupt},
    {"TiffLyingSize", [] { return tinyTiff(60000, 60000, 1, 10); }, kErrFileCorrupt},
    {"TiffBeyondLimits", [] { return tinyTiff(70000, 10, 8, 10); }, kErrImageTooLarge},
    {"TiffHeaderOnly", [] { return Bytes{'I', 'I', 42, 0, 8, 0, 0, 0}; }, kErrFileCorrupt},
    {"PngTruncated",
     [] {
         Bytes b = encoded(kFormatPng, 24);
         // The signature and header chunk take 33 bytes, so the size is readable but the next
         // chunk breaks off after 7.
         return cut(b, 40);
     },
     kErrFileCorrupt},
    {"GifTruncated",
     [] {
         Bytes b = encoded(kFormatGif, 8);
         // One byte short of the 13 that the GIF signature and screen descriptor need.
         return cut(b, 12);
     },
     kErrFileCorrupt},
};

class BadFiles : public pelx::testing::IsolatedTest,
                 public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadFiles, GiveAKitError) {
    const Bytes bytes = GetParam().make();
    const auto file = tempDir() / "bad";
    writeBytes(file, bytes);
    ImageRecord image;
    ASSERT_EQ(allocateImage(image, 4, 4, 8), kSuccess);  // a previous picture is dropped
    EXPECT_EQ(loadFile(file, image), GetParam().expected);
    EXPECT_FALSE(image.allocated());
    FileInfo info;
    // Reading the information alone may succeed, since damage in the pixels need not show in the
    // headers. If it fails, it must give the same code as loading.
    int rc = fileInfo(file, info);
    EXPECT_TRUE(rc == kSuccess || rc == GetParam().expected) << rc;
}

INSTANTIATE_TEST_SUITE_P(Cases, BadFiles, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class FileErrors : public pelx::testing::IsolatedTest {};

TEST_F(FileErrors, MissingFilesAndPagesAndFolders) {
    ImageRecord image;
    FileInfo info;
    // Starts at -1 so that the 0 expected below proves pageCount sets it even when it fails.
    int32_t pages = -1;
    EXPECT_EQ(loadFile(tempDir() / "nothing.tif", image), kErrFileNotFound);
    EXPECT_EQ(fileInfo(tempDir() / "nothing.tif", info), kErrFileNotFound);
    EXPECT_EQ(pageCount(tempDir() / "nothing.tif", pages), kErrFileNotFound);
    EXPECT_EQ(pages, 0);
    // A folder exists, so the error is a failed read and not a missing file.
    EXPECT_EQ(loadFile(tempDir(), image), kErrFileRead);
    const auto bmp = tempDir() / "one.bmp";
    ASSERT_EQ(saveFile(bmp, makePattern(5, 5, 8), {.format = kFormatBmp}), kSuccess);
    EXPECT_EQ(loadFile(bmp, image, {.page = 2}), kErrPageNotFound);
    EXPECT_EQ(fileInfo(bmp, info, 2), kErrPageNotFound);
    // Saving does not create missing parent folders.
    EXPECT_EQ(saveFile(tempDir() / "no" / "such" / "dir.bmp", makePattern(5, 5, 8),
                       {.format = kFormatBmp}),
              kErrFileCreate);
}

TEST_F(FileErrors, ResultTableHasOneTextPerCode) {
    std::set<int> codes;
    for (const auto& entry : kitResultTable()) {
        // insert() reports false in second for a code already seen, so a duplicate entry fails
        // here.
        EXPECT_TRUE(codes.insert(entry.code).second) << entry.code;
        EXPECT_STRNE(entry.text, "");
        EXPECT_STREQ(kitResultText(entry.code), entry.text);
        EXPECT_TRUE(entry.code == kSuccess || entry.code < 0);
    }
    EXPECT_STREQ(kitResultText(-29), "the operation was cancelled");
    // A code outside the table still gets a text.
    EXPECT_STREQ(kitResultText(-9999), "unknown imaging error");
}

}  // namespace
}  // namespace pelx::imaging::test
