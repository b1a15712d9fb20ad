// The bytes we write, checked against each format's published layout, and
// files of other writers' kinds (top-down, OS/2, bit fields, RLE) read right.

#include <gtest/gtest.h>

#include "pelx/testing/isolatedtest.h"
#include "testimages.h"

namespace pelx::imaging::test {
namespace {

// Checks the image writers against the published file layouts: small images are saved as BMP, PCX,
// GIF, TIFF, JPEG or PNG, and the bytes are compared whole or at fixed offsets. The other
// direction loads BMP files assembled byte by byte with put16, put32 and bmpHeaders. The in-memory
// tests go through saveToMemory and loadFromMemory; the GIF noise test and the TIFF tool tests
// write into tempDir(), because the libtiff programs take paths. Each test builds its own images
// and depends on no other test's result.
class FileHeaders : public pelx::testing::IsolatedTest {};

// Shifts instead of copying memory, so the low byte comes first on any host: 0x1234 is appended as
// 34 12.
void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// Low byte first, like put16. Signed fields are cast by the caller and keep their two's complement
// bits: -2 goes out as FE FF FF FF.
void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// File header and a 40-byte info header.
std::vector<uint8_t> bmpHeaders(int32_t width, int32_t height, uint16_t bpp, uint32_t compression,
                                uint32_t offBits, uint32_t colorsUsed = 0) {
    std::vector<uint8_t> b = {'B', 'M'};
    // The file size and, next, the reserved field stay zero, so a loader given these headers
    // cannot take the length from them.
    put32(b, 0);
    put32(b, 0);
    // Counted from the start of the file: 14 + 40 = 54 when the pixels follow directly, more when
    // masks or a palette come in between.
    put32(b, offBits);
    put32(b, 40);
    put32(b, uint32_t(width));
    // A negative height marks the rows as stored top-down.
    put32(b, uint32_t(height));
    put16(b, 1);
    put16(b, bpp);
    put32(b, compression);
    // The image size is zero for every caller, including the run-length test.
    put32(b, 0);
    // 2835 pixels per metre is 72 dpi: 72 / 0.0254 = 2834.6, rounded.
    put32(b, 2835);
    put32(b, 2835);
    // Zero means the full palette for the depth; the RLE test states its 16 entries.
    put32(b, colorsUsed);
    put32(b, 0);
    return b;
}

TEST_F(FileHeaders, WindowsBitmapIsByteExact) {
    // 3 x 2 pixels, 8 bits: file header, info header, 256 palette entries,
    // rows bottom-up padded to 4 bytes.
    ImageRecord image;
    ASSERT_EQ(allocateImage(image, 3, 2, 8), kSuccess);
    image.xResolution = 200;
    image.yResolution = 300;
    // The three colour parts differ, so a writer that swapped red and blue would not match the
    // expected bytes.
    image.palette[1] = {0x10, 0x20, 0x30, 0};
    // One mark in each of two opposite corners: reversed rows or mirrored columns would both move
    // them.
    image.scanLine(0)[0] = 1;     // top left
    image.scanLine(1)[2] = 0xFE;  // bottom right
    std::vector<uint8_t> bytes;
    ASSERT_EQ(saveToMemory(bytes, image, {.format = kFormatBmp}), kSuccess);

    std::vector<uint8_t> expected = {'B', 'M'};
    // 1024 is 256 entries of 4 bytes; 8 is two rows of 3 pixels, each padded to 4 bytes. The total
    // is 1086.
    put32(expected, 14 + 40 + 1024 + 8);  // file size
    put32(expected, 0);                   // reserved
    put32(expected, 14 + 40 + 1024);      // offset of the bits
    put32(expected, 40);
    put32(expected, 3);
    put32(expected, 2);  // positive: bottom-up
    put16(expected, 1);
    put16(expected, 8);
    put32(expected, 0);     // no compression
    put32(expected, 8);     // image size
    // 200 / 0.0254 = 7874.02 and 300 / 0.0254 = 11811.02. The two axes differ so that an exchange
    // would show.
    put32(expected, 7874);  // 200 dpi in pixels per metre
    put32(expected, 11811);
    // Colours used and colours important: zero stands for all 256 at this depth.
    put32(expected, 0);
    put32(expected, 0);
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& e = image.palette[size_t(i)];
        // Palette entries are stored blue, green, red and a zero byte, the reverse of the usual
        // RGB order.
        expected.insert(expected.end(), {e.blue, e.green, e.red, 0});
    }
    expected.insert(expected.end(), {0, 0, 0xFE, 0});  // bottom row first
    expected.insert(expected.end(), {1, 0, 0, 0});
    EXPECT_EQ(bytes, expected);
}

TEST_F(FileHeaders, PaletteSizesFollowTheDepth) {
    for (int bpp : {1, 4, 8, 24, 32}) {
        ImageRecord image = makePattern(5, 3, bpp);
        std::vector<uint8_t> bytes;
        ASSERT_EQ(saveToMemory(bytes, image, {.format = kFormatBmp}), kSuccess);
        // 2, 16 and 256 entries for 1, 4 and 8 bits; deeper images have no palette.
        const uint32_t entries = bpp <= 8 ? 1u << bpp : 0;
        // Rounds a row up to whole 32-bit words; the division must come before the multiplication
        // by 4. At 24 bits, 5 pixels are 120 bits: 151 / 32 = 4 words, 16 bytes. At 1 and 4 bits
        // the row still takes 4 bytes.
        const uint32_t stride = (5 * bpp + 31) / 32 * 4;
        EXPECT_EQ(le32(bytes, 10), 54 + 4 * entries) << bpp;
        EXPECT_EQ(le32(bytes, 2), 54 + 4 * entries + stride * 3) << bpp;
        EXPECT_EQ(bytes.size(), le32(bytes, 2)) << bpp;
    }
}

TEST_F(FileHeaders, TopDownBitmapsReadAndWrite) {
    // A hand-made top-down 24-bit file: first row in the file is the top.
    std::vector<uint8_t> file = bmpHeaders(2, -2, 24, 0, 54);
    // Pixels are stored blue first, so 0, 0, 255 is red. Each row has 6 bytes of pixels and 2 of
    // padding.
    file.insert(file.end(), {0, 0, 255, 0, 255, 0, 0, 0});      // top: red, green
    file.insert(file.end(), {255, 0, 0, 255, 255, 255, 0, 0});  // bottom: blue, white
    ImageRecord image;
    ASSERT_EQ(loadFromMemory(file, image), kSuccess);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(pixelRgb(image, 0, 0), 0xFF0000u);
    EXPECT_EQ(pixelRgb(image, 1, 0), 0x00FF00u);
    EXPECT_EQ(pixelRgb(image, 0, 1), 0x0000FFu);
    EXPECT_EQ(pixelRgb(image, 1, 1), 0xFFFFFFu);

    // Writing top-down gives a negative height and the top row first.
    std::vector<uint8_t> written;
    ASSERT_EQ(saveToMemory(written, image, {.format = kFormatBmp, .bmpTopDown = true}), kSuccess);
    // Offset 22 is the height field: 14 bytes of file header, then header size and width at 4
    // bytes each.
    EXPECT_EQ(int32_t(le32(written, 22)), -2);
    // Only the pixel data is compared, because the headers differ: the hand-made file leaves its
    // size fields at zero.
    EXPECT_EQ(std::vector<uint8_t>(written.begin() + 54, written.end()),
              std::vector<uint8_t>(file.begin() + 54, file.end()));
}

TEST_F(FileHeaders, RowOrderFieldIsHonouredWhenSaving) {
    // An image kept bottom-up in memory still saves the picture upright.
    ImageRecord image = makePattern(7, 5, 24);
    ImageRecord flipped;
    ASSERT_EQ(allocateImage(flipped, 7, 5, 24), kSuccess);
    // Must be set before the copy below: scanLine turns y into a memory row by this field, so the
    // same picture ends up stored in the opposite order.
    flipped.orientation = RowOrder::BottomUp;
    // These formats record the resolution, and the files are compared byte for byte, so it has to
    // match too.
    flipped.xResolution = image.xResolution;
    flipped.yResolution = image.yResolution;
    for (int32_t y = 0; y < 5; ++y)
        std::copy_n(image.scanLine(y), image.bytesPerLine, flipped.scanLine(y));
    // Confirms that both records show the same picture, so that a difference below can only come
    // from saving.
    EXPECT_EQ(countDifferences(image, flipped), 0);
    for (int32_t format : {kFormatBmp, kFormatPcx, kFormatTiff, kFormatPng}) {
        std::vector<uint8_t> a, b;
        ASSERT_EQ(saveToMemory(a, image, {.format = format}), kSuccess);
        ASSERT_EQ(saveToMemory(b, flipped, {.format = format}), kSuccess);
        EXPECT_EQ(a, b) << format;
    }
}

TEST_F(FileHeaders, Os2BitmapsReadAndWrite) {
    // OS/2 1.x: 12-byte header, 16-bit width and height, 3-byte palette entries.
    std::vector<uint8_t> file = {'B', 'M'};
    put32(file, 0);
    put32(file, 0);
    // The bits start at 32: file header, 12-byte header and two palette entries of 3 bytes.
    put32(file, 14 + 12 + 6);
    put32(file, 12);
    put16(file, 9);
    put16(file, 2);
    put16(file, 1);
    put16(file, 1);
    // Blue, green, red again: 40 80 FF is read back as 0xFF8040.
    file.insert(file.end(), {0, 0, 0, 0x40, 0x80, 0xFF});  // black, orange
    // Nine pixels need two bytes, padded to four. The highest bit is the leftmost pixel, so 0x80
    // in the first byte is pixel 0 and 0x80 in the second is pixel 8.
    file.insert(file.end(), {0x80, 0x00, 0, 0});           // bottom row: first pixel set
    file.insert(file.end(), {0x00, 0x80, 0, 0});           // top row: the ninth
    ImageRecord image;
    ASSERT_EQ(loadFromMemory(file, image), kSuccess);
    EXPECT_EQ(image.width, 9);
    EXPECT_EQ(image.bitsPerPixel, 1);
    EXPECT_EQ(pixelRgb(image, 8, 0), 0xFF8040u);
    EXPECT_EQ(pixelRgb(image, 0, 1), 0xFF8040u);
    EXPECT_EQ(pixelRgb(image, 0, 0), 0u);

    std::vector<uint8_t> written;
    ASSERT_EQ(saveToMemory(written, image, {.format = kFormatBmpOs2}), kSuccess);
    EXPECT_EQ(written, [&] {
        auto expected = file;
        // The whole file is 32 + 8 = 40 bytes, so the size fits in the lowest byte of the field at
        // offset 2 and the other three stay zero.
        expected[2] = uint8_t(file.size());  // our writer fills in the file size
        return expected;
    }());
}

TEST_F(FileHeaders, BitFieldBitmapsAreDecodedByTheirMasks) {
    // 16 bits as 5-6-5: pure red, green, blue and white.
    std::vector<uint8_t> file = bmpHeaders(4, 1, 16, 3, 54 + 12);
    put32(file, 0xF800);
    put32(file, 0x07E0);
    put32(file, 0x001F);
    // Four 16-bit pixels fill 8 bytes, already a multiple of 4, so the row needs no padding.
    for (uint16_t v : {0xF800, 0x07E0, 0x001F, 0xFFFF})
        put16(file, v);
    ImageRecord image;
    ASSERT_EQ(loadFromMemory(file, image), kSuccess);
    EXPECT_EQ(image.bitsPerPixel, 24);
    // Full intensity has to come out as 255: a 5-bit 31 that was merely shifted left by 3 would
    // give 0xF8.
    EXPECT_EQ(pixelRgb(image, 0, 0), 0xFF0000u);
    EXPECT_EQ(pixelRgb(image, 1, 0), 0x00FF00u);
    EXPECT_EQ(pixelRgb(image, 2, 0), 0x0000FFu);
    EXPECT_EQ(pixelRgb(image, 3, 0), 0xFFFFFFu);
}

TEST_F(FileHeaders, RunLengthBitmapsDecode) {
    // RLE4, 6 x 2: bottom row a run of 6 pixels alternating 1 and 2; top row
    // an absolute run of 3 then end of bitmap (the rest stays 0).
    std::vector<uint8_t> file = bmpHeaders(6, 2, 4, 2, 54 + 64, 16);
    // Entry i is a pure blue of i * 16, so the palette index can be recovered from the decoded
    // colour. The largest, 240, still fits in a byte.
    for (int i = 0; i < 16; ++i)
        file.insert(file.end(), {uint8_t(i * 16), 0, 0, 0});
    // 06 12 writes 1 2 1 2 1 2; 00 00 ends the row; 00 03 introduces three literal pixels, 3 4 5,
    // held in 34 50 with the last half byte unused; 00 01 ends the bitmap. Two literal bytes are
    // already an even count, so no filler follows.
    file.insert(file.end(), {6, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1});
    ImageRecord image;
    ASSERT_EQ(loadFromMemory(file, image), kSuccess);
    // Undoes the palette above: a blue of 0x20 gives index 2.
    auto index = [&](int x, int y) { return (pixelRgb(image, x, y) & 0xFF) / 16; };
    EXPECT_EQ(index(0, 1), 1u);
    EXPECT_EQ(index(1, 1), 2u);
    EXPECT_EQ(index(5, 1), 2u);
    EXPECT_EQ(index(0, 0), 3u);
    EXPECT_EQ(index(2, 0), 5u);
    // The stream ends before naming this pixel, so it must read as index 0.
    EXPECT_EQ(index(3, 0), 0u);
}

TEST_F(FileHeaders, PcxHeaderFields) {
    struct {
        // Nine pixels at 1 bit take 2 bytes; at 8 bits they take 9, raised to 10 because a PCX
        // line has an even length. 4-bit images are split into four 1-bit planes, 24-bit ones into
        // three 8-bit planes.
        int bpp, bitsPerPlane, planes, bytesPerLine;
    } table[] = {{1, 1, 1, 2}, {4, 1, 4, 2}, {8, 8, 1, 10}, {24, 8, 3, 10}};
    for (const auto& row : table) {
        ImageRecord image = makePattern(9, 4, row.bpp);
        std::vector<uint8_t> b;
        ASSERT_EQ(saveToMemory(b, image, {.format = kFormatPcx}), kSuccess);
        EXPECT_EQ(b[0], 0x0A);  // manufacturer
        EXPECT_EQ(b[1], 5);     // version
        EXPECT_EQ(b[2], 1);     // run-length encoded
        EXPECT_EQ(b[3], row.bitsPerPlane) << row.bpp;
        EXPECT_EQ(le16(b, 4), 0);
        EXPECT_EQ(le16(b, 6), 0);
        // PCX stores the last pixel's coordinates, not the size: 9 - 1 and 4 - 1.
        EXPECT_EQ(le16(b, 8), 8);   // xmax
        EXPECT_EQ(le16(b, 10), 3);  // ymax
        // Nothing here sets a resolution, so 200 by 100 is what the image from makePattern
        // carries.
        EXPECT_EQ(le16(b, 12), 200);
        EXPECT_EQ(le16(b, 14), 100);
        EXPECT_EQ(b[65], row.planes) << row.bpp;
        EXPECT_EQ(le16(b, 66), row.bytesPerLine) << row.bpp;
        if (row.bpp == 8) {
            // The table sits at the very end: one marker byte and 256 * 3 colour bytes make 769.
            EXPECT_EQ(b[b.size() - 769], 0x0C);  // the 256-colour table follows
        }
    }
}

TEST_F(FileHeaders, GifHeaderAndTrailer) {
    // 300 does not fit in one byte, so the width check covers both bytes of the field.
    ImageRecord image = makePattern(300, 7, 8);
    std::vector<uint8_t> b;
    ASSERT_EQ(saveToMemory(b, image, {.format = kFormatGif}), kSuccess);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 6), "GIF89a");
    EXPECT_EQ(le16(b, 6), 300);
    EXPECT_EQ(le16(b, 8), 7);
    // The top bit says that a global table is present; the low three bits are 7, for 2^(7 + 1)
    // entries.
    EXPECT_EQ(b[10], 0xF7);        // global table of 256 entries
    // 13 is the 6-byte signature and the 7-byte screen descriptor; the table adds 256 * 3 bytes.
    EXPECT_EQ(b[13 + 768], 0x2C);  // image descriptor after the table
    EXPECT_EQ(b.back(), 0x3B);
}

TEST_F(FileHeaders, GifEncoderSurvivesAFullCodeTable) {
    // Noise fills the 4096-entry table many times over: clear codes and the
    // 12-bit code size must line up with what a decoder expects.
    ImageRecord noise;
    ASSERT_EQ(allocateImage(noise, 257, 211, 8), kSuccess);
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    uint32_t seed = 12345;
    for (int32_t y = 0; y < noise.height; ++y)
        for (int32_t x = 0; x < noise.width; ++x) {
            // The product wraps modulo 2^32, which is well defined for unsigned numbers.
            seed = seed * 1103515245 + 12345;
            // Uses the upper bits, since the low bits of such a generator repeat quickly. Every
            // fifth column is held to 0..6, the others span the full byte.
            noise.scanLine(y)[x] = uint8_t((seed >> 16) % (x % 5 == 0 ? 7 : 256));
        }
    const auto file = tempDir() / "noise.gif";
    ASSERT_EQ(saveFile(file, noise, {.format = kFormatGif}), kSuccess);
    ImageRecord back;
    ASSERT_EQ(loadFile(file, back), kSuccess);
    EXPECT_EQ(countDifferences(noise, back), 0);
}

TEST_F(FileHeaders, FaxTiffAsLibtiffToolsSeeIt) {
    if (!haveTool("tiffinfo") || !haveTool("tiffdump"))
        GTEST_SKIP() << "libtiff-tools missing";
    const auto file = tempDir() / "fax.tif";
    // 1728 pixels is the standard fax line, and 204 by 196 dpi the fine fax resolution.
    ImageRecord page = makePattern(1728, 40, 1);
    page.xResolution = 204;
    page.yResolution = 196;
    ASSERT_EQ(saveFile(file, page, {.format = kFormatTiffG4}), kSuccess);
    // Starts at a failing value, so a run that never reports a status does not pass as success.
    int status = -1;
    std::string info = runTool("tiffinfo", {"-D", file.string()}, &status);
    EXPECT_EQ(status, 0) << info;
    EXPECT_NE(info.find("Image Width: 1728 Image Length: 40"), std::string::npos) << info;
    EXPECT_NE(info.find("Resolution: 204, 196 pixels/inch"), std::string::npos) << info;
    EXPECT_NE(info.find("Bits/Sample: 1"), std::string::npos) << info;
    EXPECT_NE(info.find("Compression Scheme: CCITT Group 4"), std::string::npos) << info;
    EXPECT_NE(info.find("Photometric Interpretation: min-is-white"), std::string::npos) << info;
    // Without its first letter the word matches both "Error" and "error".
    EXPECT_EQ(info.find("rror"), std::string::npos) << info;
    std::string dump = runTool("tiffdump", {file.string()}, &status);
    EXPECT_EQ(status, 0);
    // Tag 259 holds one value, 4, the number of Group 4.
    EXPECT_NE(dump.find("Compression (259) SHORT (3) 1<4>"), std::string::npos) << dump;
    // 0x4949 is "II", the mark of a little-endian TIFF.
    EXPECT_NE(dump.find("Magic: 0x4949"), std::string::npos) << dump;

    // The same page through libtiff's own copier comes back identical.
    const auto copy = tempDir() / "copy.tif";
    // tiffcp decodes the Group 4 data itself and writes it uncompressed, so the comparison below
    // tests our encoder against libtiff's decoder and not against our own.
    runTool("tiffcp", {"-c", "none", file.string(), copy.string()}, &status);
    ASSERT_EQ(status, 0);
    ImageRecord back;
    ASSERT_EQ(loadFile(copy, back), kSuccess);
    EXPECT_EQ(countDifferences(page, back), 0);
}

TEST_F(FileHeaders, EveryTiffVariantPassesTiffinfo) {
    if (!haveTool("tiffinfo"))
        GTEST_SKIP() << "libtiff-tools missing";
    struct {
        int32_t format;
        int bpp;
        const char* scheme;
    } table[] = {
        {kFormatTiff, 8, "None"},
        {kFormatTiffLzw, 24, "LZW"},
        {kFormatTiffJpeg, 24, "JPEG"},
        {kFormatTiffPackBits, 8, "PackBits"},
        {kFormatTiffCcittRle, 1, "CCITT RLE"},
        {kFormatTiffG3, 1, "CCITT Group 3"},
        {kFormatTiffG3_2d, 1, "CCITT Group 3"},
    };
    for (const auto& row : table) {
        // The format number in the name gives every row its own file.
        const auto file = tempDir() / ("v" + std::to_string(row.format) + ".tif");
        // The JPEG row gets a smooth gradient, which suits lossy compression. Pixels are not
        // compared in this test, only what tiffinfo reports.
        ImageRecord page =
            row.format == kFormatTiffJpeg ? makeGradient(64, 48, 24) : makePattern(64, 48, row.bpp);
        ASSERT_EQ(saveFile(file, page, {.format = row.format}), kSuccess);
        int status = -1;
        std::string info = runTool("tiffinfo", {"-D", file.string()}, &status);
        EXPECT_EQ(status, 0) << info;
        // Both Group 3 rows expect one name: one- and two-dimensional coding share a compression
        // number and differ in an options tag.
        EXPECT_NE(info.find(std::string("Compression Scheme: ") + row.scheme), std::string::npos)
            << info;
        EXPECT_EQ(info.find("rror"), std::string::npos) << info;
    }
}

// Highest byte first, as PNG stores its numbers. The casts come before the shifts because a byte
// promoted to int could overflow when moved up by 24. The caller must make sure that at + 3 lies
// inside the vector.
uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

TEST_F(FileHeaders, JfifAndPngRecords) {
    ImageRecord page = makeGradient(32, 24, 24);
    page.xResolution = 200;
    page.yResolution = 100;
    std::vector<uint8_t> jpeg, png;
    ASSERT_EQ(saveToMemory(jpeg, page, {.format = kFormatJpeg}), kSuccess);
    ASSERT_EQ(saveToMemory(png, page, {.format = kFormatPng}), kSuccess);
    // JPEG: start of image, then the JFIF APP0 record with the density in dots per inch.
    ASSERT_GT(jpeg.size(), 20u);
    EXPECT_EQ(std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 4),
              (std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE0}));
    // Two length bytes follow the marker, so the name starts at 6. The explicit length of 5 keeps
    // its closing zero in the comparison.
    EXPECT_EQ(std::string(jpeg.begin() + 6, jpeg.begin() + 11), std::string("JFIF\0", 5));
    EXPECT_EQ(jpeg[13], 1);  // unit: dots per inch
    // JPEG numbers are big-endian, unlike those of BMP and PCX.
    EXPECT_EQ(jpeg[14] << 8 | jpeg[15], 200);
    EXPECT_EQ(jpeg[16] << 8 | jpeg[17], 100);
    // PNG: signature, IHDR (8-bit RGB), and pHYs in pixels per metre.
    EXPECT_EQ(std::string(png.begin(), png.begin() + 8), "\x89PNG\r\n\x1A\n");
    // Bytes 8 to 11 are the chunk's length, so its name starts at 12.
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(be32(png, 16), 32u);
    EXPECT_EQ(be32(png, 20), 24u);
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 2);
    const std::string text(png.begin(), png.end());
    // Searched for because other chunks may stand before it; the two densities and the unit byte
    // follow the four letters.
    const size_t phys = text.find("pHYs");
    ASSERT_NE(phys, std::string::npos);
    EXPECT_EQ(be32(png, phys + 4), 7874u);
    // 100 / 0.0254 = 3937.008.
    EXPECT_EQ(be32(png, phys + 8), 3937u);
    EXPECT_EQ(png[phys + 12], 1);  // unit: metre
}

TEST_F(FileHeaders, JpegCarriesItsResolution) {
    ImageRecord page = makeGradient(32, 32, 24);
    page.xResolution = 300;
    page.yResolution = 150;
    std::vector<uint8_t> b;
    ASSERT_EQ(saveToMemory(b, page, {.format = kFormatJpeg, .quality = 25}), kSuccess);
    FileInfo info;
    ASSERT_EQ(infoFromMemory(b, info), kSuccess);
    EXPECT_EQ(info.format, kFormatJpeg);
    // 300 needs both bytes of the density field, so a reader that took only one would fail here.
    EXPECT_EQ(info.xResolution, 300);
    EXPECT_EQ(info.yResolution, 150);
}

TEST(FormatDetection, ByContentNotByName) {
    auto detect = [](std::string head) {
        // Pads short heads with zeros to 128 bytes, so each case offers a full-length header; the
        // max keeps a longer head from being cut.
        head.resize(std::max<size_t>(head.size(), 128), '\0');
        return detectFormat(std::span(reinterpret_cast<const uint8_t*>(head.data()), head.size()));
    };
    EXPECT_EQ(detect("BM"), kFormatBmp);
    // The length is given because the text contains a zero: without it, "MM\0*" on the next line
    // would end after "MM".
    EXPECT_EQ(detect(std::string("II*\0", 4)), kFormatTiff);
    EXPECT_EQ(detect(std::string("MM\0*", 4)), kFormatTiff);
    EXPECT_EQ(detect("\xFF\xD8\xFF\xE0"), kFormatJpeg);
    EXPECT_EQ(detect("\x89PNG\r\n\x1A\n"), kFormatPng);
    EXPECT_EQ(detect("GIF87a"), kFormatGif);
    // These four bytes are 987654321, low byte first, the number that opens a DCX file.
    EXPECT_EQ(detect("\xB1\x68\xDE\x3A"), kFormatDcx);
    // PCX has no longer signature: manufacturer, version, encoding and bits per plane have to look
    // plausible together.
    EXPECT_EQ(detect("\x0A\x05\x01\x08"), kFormatPcx);
    // The signature of a compound document, reported as kFormatFpx.
    EXPECT_EQ(detect("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"), kFormatFpx);
    EXPECT_EQ(detect("hello"), kFormatUnknown);
}

}  // namespace
}  // namespace pelx::imaging::test
