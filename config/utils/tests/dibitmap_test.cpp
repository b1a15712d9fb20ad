/*
 * Tests the decoding of device-independent bitmaps, their palettes and the functions that load
 * them from files. Bmp describes a bitmap as separate fields and bytes() serializes them without
 * checking that they agree, so a test can start from the valid indexed() image and falsify a
 * single value. Good images are compared pixel by pixel in expectPixels; bad ones have to be
 * refused with an error text.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>

#include "pelx/testing/isolatedtest.h"
#include "pelx/testing/printcase.h"
#include "pelx/utils/dibitmap.h"

using namespace pelx::utils;

namespace {

// A bitmap file built field by field, so each test can lie in one place.
struct Bmp {
    bool fileHeader = true;
    DWORD headerSize = 40;
    LONG width = 2;
    // A negative height means that the rows are stored from the top down.
    LONG height = 2;
    WORD bpp = 8;
    DWORD compression = 0;
    // Written as given and not derived from colours, so the header can claim another number of
    // entries than the table has.
    DWORD clrUsed = 0;
    DWORD sizeImage = 0;
    std::vector<QRgb> colours;
    std::vector<BYTE> masks;
    std::vector<BYTE> bits;
    DWORD offBits = 0xFFFFFFFF;  // computed unless set

    std::vector<BYTE> bytes() const {
        std::vector<BYTE> out;
        // Appends the low n bytes of v, lowest first, which is the byte order of the format:
        // 0x0300 in two bytes becomes 00 03.
        auto put = [&out](std::uint64_t v, int n) {
            for (int i = 0; i < n; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
        };
        // The 12-byte header goes with colour entries of three bytes; the longer ones have a
        // fourth, unused byte.
        const DWORD entry = headerSize == 12 ? 3 : 4;
        // Where the pixel data starts, counted from the beginning of the file. For indexed() this
        // is 14 + 40 + 0 + 4 * 3 = 66.
        const DWORD off = 14 + headerSize + static_cast<DWORD>(masks.size()) +
                          entry * static_cast<DWORD>(colours.size());
        if (fileHeader) {
            put('B', 1);
            put('M', 1);
            put(off + bits.size(), 4);
            put(0, 4);
            put(offBits == 0xFFFFFFFF ? off : offBits, 4);
        }
        put(headerSize, 4);
        if (headerSize == 12) {
            put(static_cast<WORD>(width), 2);
            put(static_cast<WORD>(height), 2);
            put(1, 2);
            put(bpp, 2);
        } else {
            put(static_cast<DWORD>(width), 4);
            // The cast keeps the two's complement bits, so a height of -2 is stored as FFFFFFFE.
            put(static_cast<DWORD>(height), 4);
            put(1, 2);
            put(bpp, 2);
            put(compression, 4);
            put(sizeImage, 4);
            put(2835, 4);
            put(2835, 4);
            put(clrUsed, 4);
            put(0, 4);
            // Fills a longer header up to the size it claims, so a refusal comes from the size
            // itself and not from a file that is too short.
            for (std::size_t i = 40; i < headerSize; ++i) out.push_back(0);
        }
        out.insert(out.end(), masks.begin(), masks.end());
        for (QRgb c : colours) {
            out.push_back(static_cast<BYTE>(qBlue(c)));
            out.push_back(static_cast<BYTE>(qGreen(c)));
            out.push_back(static_cast<BYTE>(qRed(c)));
            if (entry == 4) out.push_back(0);
        }
        out.insert(out.end(), bits.begin(), bits.end());
        return out;
    }
};

const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255);

// 2x2, 8 bits, three colours: bottom row red green, top row blue red.
Bmp indexed() {
    Bmp b;
    b.clrUsed = 3;
    b.colours = {kRed, kGreen, kBlue};
    // Rows are padded to a multiple of four bytes, so two pixels take two index bytes and two
    // zeros. The first four bytes are the bottom row.
    b.bits = {0, 1, 0, 0, 2, 0, 0, 0};
    return b;
}

std::optional<DecodedDib> decode(const Bmp& b, std::string* error = nullptr) {
    // Kept in a named variable so that the bytes outlive the call, which looks at them through a
    // span.
    const auto bytes = b.bytes();
    return decodeDib(bytes, error);
}

// Channels within 8 levels: 5- and 6-bit fields widen without their low bits.
::testing::AssertionResult near(QRgb actual, QRgb expected) {
    // A full 5-bit field holds 31, which widens to 248 when shifted by three; that is 7 below 255
    // and still passes.
    if (std::abs(qRed(actual) - qRed(expected)) < 8 &&
        std::abs(qGreen(actual) - qGreen(expected)) < 8 &&
        std::abs(qBlue(actual) - qBlue(expected)) < 8)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hex << actual << " is not " << expected;
}

void expectPixels(const QImage& img, QRgb topLeft, QRgb topRight, QRgb bottomLeft,
                  QRgb bottomRight) {
    // An assertion, because reading pixels outside a smaller image would be invalid. It leaves
    // just this helper, and the calling test goes on.
    ASSERT_EQ(img.size(), QSize(2, 2));
    EXPECT_TRUE(near(img.pixel(0, 0), topLeft));
    EXPECT_TRUE(near(img.pixel(1, 0), topRight));
    EXPECT_TRUE(near(img.pixel(0, 1), bottomLeft));
    EXPECT_TRUE(near(img.pixel(1, 1), bottomRight));
}

TEST(DecodeDib, IndexedWithAndWithoutFileHeader) {
    for (bool header : {true, false}) {
        Bmp b = indexed();
        b.fileHeader = header;
        const auto dib = decode(b);
        ASSERT_TRUE(dib) << header;
        expectPixels(dib->image, kBlue, kRed, kRed, kGreen);
        EXPECT_EQ(dib->colours, (std::vector<QRgb>{kRed, kGreen, kBlue}));
        const LogicalPalette p = paletteForDib(*dib, nullptr);
        EXPECT_EQ(p.version, 0x300);
        ASSERT_EQ(p.entries.size(), 3u);
        // Palette entries run red, green, blue, flags, unlike the blue-first order in the file.
        EXPECT_EQ(p.entries[2], (PaletteEntry{0, 0, 255, 0}));
    }
}

TEST(DecodeDib, Os2HeaderWidensItsColourEntries) {
    Bmp b;
    b.headerSize = 12;
    b.bpp = 1;
    b.colours = {kGreen, kBlue};
    // With one bit per pixel the highest bit is the leftmost pixel: 0x40 starts with 01 and 0x80
    // with 10. A row still takes four bytes.
    b.bits = {0x40, 0, 0, 0, 0x80, 0, 0, 0};  // bottom: 0 1, top: 1 0
    const auto dib = decode(b);
    ASSERT_TRUE(dib);
    expectPixels(dib->image, kBlue, kGreen, kGreen, kBlue);
    EXPECT_EQ(paletteForDib(*dib, nullptr).entries.size(), 2u);
}

TEST(DecodeDib, TopDownTrueColourAndBitFields) {
    Bmp rgb;
    rgb.bpp = 24;
    rgb.height = -2;
    // Two pixels of three bytes plus two bytes of padding make a row of eight. Colours are stored
    // blue first, so 0, 0, 255 is red, and because of the negative height the first row is the top
    // one.
    rgb.bits = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0};
    auto dib = decode(rgb);
    ASSERT_TRUE(dib);
    expectPixels(dib->image, kRed, kGreen, kBlue, kRed);
    // True colour has no colour table, so without a device there is nothing to build a palette
    // from; with a 32-bit device image the result has 256 entries.
    EXPECT_TRUE(paletteForDib(*dib, nullptr).empty());
    QImage device(1, 1, QImage::Format_RGB32);
    EXPECT_EQ(paletteForDib(*dib, &device).entries.size(), 256u);

    Bmp fields;
    fields.bpp = 16;
    fields.compression = 3;
    // Three little-endian masks for red, green and blue: F800, 07E0 and 001F. The pixels use the
    // same byte order, so 00 F8 in the data is F800, full red.
    fields.masks = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};  // 5-6-5
    fields.bits = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x00, 0xF8};
    dib = decode(fields);
    ASSERT_TRUE(dib);
    expectPixels(dib->image, kBlue, kRed, kRed, kGreen);
}

TEST(DecodeDib, RunLengthEncoded) {
    Bmp b = indexed();
    b.compression = 1;
    // The data is pairs of a count and a colour index. A count of 0 introduces a command, with 0 0
    // ending the row and 0 1 ending the bitmap.
    b.bits = {2, 1, 0, 0, 1, 2, 1, 0, 0, 1};  // bottom: two 1s; top: 2 then 0; end
    const auto dib = decode(b);
    ASSERT_TRUE(dib);
    expectPixels(dib->image, kBlue, kRed, kGreen, kGreen);
}

// The complete file has 66 + 8 = 74 bytes, so the lengths 0 to 73 are tried. The last ones cut off
// nothing but row padding, and even that has to be present.
TEST(DecodeDib, EveryTruncatedFileIsRefused) {
    const auto bytes = indexed().bytes();
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(decodeDib(std::span(bytes.data(), n))) << n;
}

struct BadCase {
    const char* name;
    Bmp bmp;
};
using pelx::testing::PrintTo;

// Starts from a bitmap that decodes, so a refusal can be put down to the change made here.
Bmp with(std::function<void(Bmp&)> change) {
    Bmp b = indexed();
    change(b);
    return b;
}

class BadDibTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadDibTest, IsRefused) {
    std::string error;
    EXPECT_FALSE(decode(GetParam().bmp, &error));
    EXPECT_FALSE(error.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Lies, BadDibTest,
    ::testing::Values(
        BadCase{"HeaderSize64", with([](Bmp& b) { b.headerSize = 64; })},
        BadCase{"HeaderSize108", with([](Bmp& b) { b.headerSize = 108; })},
        BadCase{"TooManyColours", with([](Bmp& b) {
                    // One more than an 8-bit index can address. The table really has 257 entries,
                    // so the count is the fault and not a short file.
                    b.clrUsed = 257;
                    b.colours.resize(257);
                })},
        BadCase{"ColourTableCut", with([](Bmp& b) {
                    // 200 entries would need 800 bytes, but the table has three entries in 12
                    // bytes and no pixel data follows.
                    b.clrUsed = 200;
                    b.bits.clear();
                })},
        BadCase{"BitsCut", with([](Bmp& b) { b.bits.resize(7); })},
        BadCase{"HugeWidth", with([](Bmp& b) { b.width = 0x7FFFFFFF; })},
        BadCase{"HugeHeightWithin32Bits", with([](Bmp& b) {
                    // 900,000,000 bytes of pixels still fit in 32 bits, so an overflow check alone
                    // would not stop this; the size has to be compared with the eight bytes at
                    // hand.
                    b.width = 30000;
                    b.height = 30000;
                })},
        BadCase{"MostNegativeHeight", with([](Bmp& b) { b.height = INT32_MIN; })},
        BadCase{"ZeroWidth", with([](Bmp& b) { b.width = 0; })},
        BadCase{"OffsetPastEnd", with([](Bmp& b) { b.offBits = 100000; })},
        BadCase{"OffsetInsideHeader", with([](Bmp& b) { b.offBits = 20; })},
        BadCase{"TwoBitsPerPixel", with([](Bmp& b) { b.bpp = 2; })},
        BadCase{"TopDownRunLength", with([](Bmp& b) {
                    // Run-length data has to be stored from the bottom up, so it is refused
                    // together with a negative height.
                    b.compression = 1;
                    b.height = -2;
                })},
        BadCase{"RunLengthSizePastEnd", with([](Bmp& b) {
                    b.compression = 1;
                    // The header claims 1000 bytes of compressed data where the file has eight.
                    b.sizeImage = 1000;
                })},
        BadCase{"JpegInside", with([](Bmp& b) { b.compression = 4; })},
        BadCase{"UnknownHeader", with([](Bmp& b) {
                    // Without the file header the data starts with the header size, and 3 matches
                    // no known header.
                    b.fileHeader = false;
                    b.headerSize = 3;
                })}),
    [](const auto& info) { return std::string(info.param.name); });

class DibFileTest : public pelx::testing::IsolatedTest {};

TEST_F(DibFileTest, LoadsFilesAndTheirPalettes) {
    const auto path = tempDir() / "three.bmp";
    const auto bytes = indexed().bytes();
    // Binary mode keeps the bytes unchanged, and the temporary stream closes at the end of the
    // statement, before the file is loaded.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    LogicalPalette palette;
    const QImage img = LoadFileDIBitmap(path.c_str(), nullptr, &palette, TRUE);
    EXPECT_EQ(img.size(), QSize(2, 2));
    EXPECT_EQ(palette.entries.size(), 3u);
    EXPECT_EQ(LoadFilePalette(path.c_str()).colourTable(), (QList<QRgb>{kRed, kGreen, kBlue}));

    // Gives the palette some entries first, so finding it empty afterwards shows that a failed
    // load clears the caller's palette.
    palette.entries.resize(9);
    EXPECT_TRUE(LoadFileDIBitmap((tempDir() / "missing.bmp").c_str(), nullptr, &palette, 0).isNull());
    EXPECT_TRUE(palette.empty());
    EXPECT_TRUE(LoadFilePalette(nullptr).empty());
}

}  // namespace
