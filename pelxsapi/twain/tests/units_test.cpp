// The data source's pure parts: fixed-point values, containers from an
// application, the page's BMP checked against its length, and the
// per-application section name.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "appoptions.h"
#include "bmpsource.h"
#include "containers.h"
#include "pelx/profile.h"
#include "pelx/testing/isolatedtest.h"

namespace pelx::twain {
namespace {

// The fraction counts steps of 1/65536 above the whole part. The bits must also survive a trip
// through a 32-bit value, the form in which capability items travel.
TEST(Fix32Test, RoundsToTheNearestSixtyFourThousandth) {
    const TW_FIX32 cm = toFix32(300 / 2.54);
    EXPECT_EQ(cm.Whole, 118);
    EXPECT_EQ(cm.Frac, 7224);  // 0.110236 x 65536 = 7224.4
    EXPECT_NEAR(fromFix32(cm), 118.11, 0.001);
    const TW_FIX32 minus = toFix32(-38);
    EXPECT_EQ(minus.Whole, -38);
    EXPECT_EQ(minus.Frac, 0);
    EXPECT_TRUE(sameFix32(fix32FromBits(fix32Bits(minus)), minus));
}

// An enumeration of FIX32 resolutions as an application would build it.
std::vector<unsigned char> enumeration(TW_UINT16 type, std::vector<double> items, TW_UINT32 current,
                                       TW_UINT32 numItems = ~0u) {
    // Fields are copied to packed offsets 0, 2, 6 and 10, because a normal struct would pad after
    // the 16-bit type.
    std::vector<unsigned char> b(kEnumerationHeader + items.size() * 4);
    // By default the header tells the true count. Any other value makes a header that disagrees
    // with the block.
    const TW_UINT32 n = numItems == ~0u ? static_cast<TW_UINT32>(items.size()) : numItems;
    const TW_UINT32 def = 0;
    std::memcpy(b.data(), &type, 2);
    std::memcpy(b.data() + 2, &n, 4);
    std::memcpy(b.data() + 6, &current, 4);
    std::memcpy(b.data() + 10, &def, 4);
    // Items are written as FIX32 whatever type the header names, so a case can lie about the type
    // alone.
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TW_FIX32 f = toFix32(items[i]);
        std::memcpy(b.data() + kEnumerationHeader + 4 * i, &f, 4);
    }
    return b;
}

struct ContainerCase {
    const char* name;
    std::vector<unsigned char> bytes;
    bool accepted;
};
void PrintTo(const ContainerCase& c, std::ostream* os) {
    *os << c.name;
}

class ResolutionContainerTest : public ::testing::TestWithParam<ContainerCase> {};

// 7 is the number of slots the caller has. The reader gets no block size, so the header's type,
// count and current index must be settled before items are read.
TEST_P(ResolutionContainerTest, HeaderIsCheckedBeforeTheItems) {
    const auto c = readContainer(TWON_ENUMERATION, GetParam().bytes.data(), TWTY_FIX32, 7);
    EXPECT_EQ(c.has_value(), GetParam().accepted);
}

// Seven items with index 6 are the upper limits still accepted. 0x40000000 items of 4 bytes make
// 2^32, which wraps to 0 in 32 bits. Index 2 is outside two items, and UINT32 has the size of
// FIX32, so only the type betrays it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolutionContainerTest,
    ::testing::Values(
        ContainerCase{"TwoItems", enumeration(TWTY_FIX32, {150, 300}, 0), true},
        ContainerCase{"SevenItems", enumeration(TWTY_FIX32, {1, 2, 3, 4, 5, 6, 7}, 6), true},
        // More than the source's seven slots would overflow its list.
        ContainerCase{"EightItems", enumeration(TWTY_FIX32, {1, 2, 3, 4, 5, 6, 7, 8}, 0), false},
        ContainerCase{"NoItems", enumeration(TWTY_FIX32, {150}, 0, 0), false},
        // A count far beyond the block: rejected before any item is read.
        ContainerCase{"HugeCount", enumeration(TWTY_FIX32, {150}, 0, 0x40000000), false},
        ContainerCase{"CurrentOutside", enumeration(TWTY_FIX32, {150, 300}, 2), false},
        ContainerCase{"IntegerItems", enumeration(TWTY_UINT32, {150, 300}, 0), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ContainerTest, SixteenBitTypesStandInForEachOther) {
    // A signed item is read where an unsigned one is expected. Both have 16 bits, so the value 1
    // comes through unchanged.
    TW_ONEVALUE one{TWTY_INT16, 1};
    const auto c = readContainer(TWON_ONEVALUE, &one, TWTY_UINT16, 1);
    ASSERT_TRUE(c);
    EXPECT_EQ(singleValue(*c, false), 1u);
    // A container kind that is not accepted here and a null pointer both give an empty result.
    EXPECT_FALSE(readContainer(TWON_RANGE, &one, TWTY_UINT16, 1));
    EXPECT_FALSE(readContainer(TWON_ONEVALUE, nullptr, TWTY_UINT16, 1));
}

// A BMP of `width` x `height` at `bits`, rows padded to 4 bytes, `extra`
// bytes after the rows; byte b of row y is y * 16 + b.
std::vector<unsigned char> bmp(int width, int height, int bits, std::size_t extra = 0) {
    // Bits are rounded up to bytes, then to a multiple of 4: 9 pixels at 1 bit give 2 bytes and a
    // stride of 4.
    const std::uint32_t rowBytes = (bits * width + 7) / 8;
    const std::uint32_t stride = (rowBytes + 3) & ~3u;
    // Four bytes for each possible value: 8 bytes at 1 bit, 1024 at 8 bits, none at 24.
    const std::uint32_t palette = bits <= 8 ? (1u << bits) * 4 : 0;
    const std::uint32_t offset = 54 + palette;
    // A negative height marks a picture stored top-down. The number of rows is its absolute value.
    const std::uint32_t rows = static_cast<std::uint32_t>(height < 0 ? -height : height);
    std::vector<unsigned char> b(offset + stride * rows + extra, 0);
    // Copies as many bytes as the argument's type has, so the type at each call must match the
    // width of the header field.
    auto put = [&](std::size_t at, auto v) { std::memcpy(b.data() + at, &v, sizeof v); };
    b[0] = 'B';
    b[1] = 'M';
    put(2, static_cast<std::uint32_t>(b.size()));
    put(10, offset);
    put(14, std::uint32_t{40});
    put(18, std::int32_t{width});
    put(22, std::int32_t{height});
    put(26, std::uint16_t{1});
    put(28, static_cast<std::uint16_t>(bits));
    // Only 1-bit files get real colours, entry 0 white and entry 1 black. The fourth byte of each
    // entry stays 0, as do the palettes of 8-bit files.
    for (std::uint32_t i = 0; i < palette / 4 && bits == 1; ++i)
        std::memset(b.data() + 54 + 4 * i, i ? 0 : 255, 3);
    for (std::uint32_t y = 0; y < rows; ++y)
        for (std::uint32_t x = 0; x < rowBytes; ++x)
            b[offset + y * stride + x] = static_cast<unsigned char>(y * 16 + x);
    return b;
}

TEST(BmpSourceTest, PaddingComesFromTheRowLengthNotTheFileSize) {
    // 5 bytes a row: 3 bytes of padding, whatever trails the rows.
    for (std::size_t extra : {0u, 1u, 999u}) {
        // Five 8-bit pixels make a stride of 8. Dividing the bytes left in the file by the rows
        // would give another stride once 999 bytes trail them.
        auto file = bmp(5, 3, 8, extra);
        auto source = memorySource(file.data(), file.size());
        const auto l = readBmpLayout(*source, nullptr);
        ASSERT_TRUE(l) << extra;
        EXPECT_EQ(l->rowBytes, 5u);
        EXPECT_EQ(l->padding, 3u);
        // Exactly one stride long: 5 pixels and 3 bytes of padding.
        unsigned char top[8];
        ASSERT_TRUE(source->read(l->rowOffset(0), top, l->stride()));
        EXPECT_EQ(top[0], 2 * 16);  // bottom-up: the top row is the file's last
    }
}

// The function changes a sound file in place, so each case differs from it in one respect.
struct DamageCase {
    const char* name;
    std::function<void(std::vector<unsigned char>&)> damage;
};
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedBmpTest : public ::testing::TestWithParam<DamageCase> {};

// A refusal must also give a reason, so the error text is checked along with the empty result.
TEST_P(DamagedBmpTest, IsRefusedBeforeAnyRowIsRead) {
    // 40 pixels of 3 bytes need no padding: 10 rows of 120 bytes after 54 header bytes make 1254.
    auto file = bmp(40, 10, 24);
    GetParam().damage(file);
    auto source = memorySource(file.data(), file.size());
    std::string error;
    EXPECT_FALSE(readBmpLayout(*source, &error));
    EXPECT_FALSE(error.empty());
}

// CutRows leaves 1253 bytes, one short of the last row. Byte 30 begins the compression field and
// byte 28 the bits a pixel, so those two cases alter only the format and leave the size right.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedBmpTest,
                         ::testing::Values(DamageCase{"CutRows",
                                                      [](auto& f) { f.resize(f.size() - 1); }},
                                           DamageCase{"CutHeader", [](auto& f) { f.resize(30); }},
                                           DamageCase{"BitsBeyondTheEnd",
                                                      [](auto& f) {
                                                          // Bytes 10 to 13 hold the offset of the rows, here
                                                          // far beyond the file's 1254 bytes.
                                                          const std::uint32_t off = 1u << 30;
                                                          std::memcpy(f.data() + 10, &off, 4);
                                                      }},
                                           DamageCase{"BitsInsideTheHeader",
                                                      [](auto& f) {
                                                          // An offset below 54 would have header bytes read as
                                                          // pixels, although it lies within the file.
                                                          const std::uint32_t off = 20;
                                                          std::memcpy(f.data() + 10, &off, 4);
                                                      }},
                                           DamageCase{"HugeHeight",
                                                      [](auto& f) {
                                                          // At 120 bytes a row this height needs about 257
                                                          // billion bytes, more than 32 bits can hold, so the
                                                          // size check must calculate in a wider type.
                                                          const std::int32_t h = 0x7fffffff;
                                                          std::memcpy(f.data() + 22, &h, 4);
                                                      }},
                                           DamageCase{"Compressed", [](auto& f) { f[30] = 1; }},
                                           DamageCase{"SixteenBits", [](auto& f) { f[28] = 16; }}),
                         [](const auto& info) { return std::string(info.param.name); });

// The file is stored top-down, so building the DIB has to reverse the rows as well as drop the
// 14-byte file header.
TEST(BmpSourceTest, DibIsBottomUpWithPaletteAndExactSize) {
    auto file = bmp(9, -3, 1);  // top-down
    auto source = memorySource(file.data(), file.size());
    const auto l = readBmpLayout(*source, nullptr);
    ASSERT_TRUE(l);
    const auto dib = buildDib(*source, *l);
    // Info header, two palette entries and three rows of 4 bytes: 60 bytes, with nothing trailing.
    ASSERT_EQ(dib.size(), 40u + 8u + 4u * 3u);
    std::int32_t height = 0;
    std::memcpy(&height, dib.data() + 8, 4);
    // Positive now, which is how a DIB says that its rows run bottom-up.
    EXPECT_EQ(height, 3);
    EXPECT_EQ(dib[40], 255);     // palette entry 0 white, as in the file
    EXPECT_EQ(dib[48], 2 * 16);  // first DIB row: the picture's bottom row
    // Two rows of 4 bytes further on lies the last DIB row, the picture's top, whose first byte is
    // 0.
    EXPECT_EQ(dib[56], 0);
}

TEST(AppOptionsTest, ProductNameCannotReachAnotherSection) {
    TW_STR32 name;
    // Twelve characters and the terminator. The bytes after them stay unset, so the name must be
    // read only up to its end.
    std::memcpy(name, "Evil]\n[Other", 13);
    EXPECT_EQ(optionsSection(name), "TWAIN.Evil___Other");
    // All 34 bytes used, no terminator.
    std::memset(name, 'A', sizeof name);
    // The length has to come from the field's size here, since no terminator stops the reading.
    EXPECT_EQ(optionsSection(name), "TWAIN." + std::string(34, 'A'));
}

// Of the 34 bytes one is kept for the terminator, so 33 characters remain. Filling the field with
// x first shows that the terminator is really written.
TEST(AppOptionsTest, Str32IsCutAndTerminated) {
    TW_STR32 field;
    std::memset(field, 'x', sizeof field);
    setStr32(field, std::string(40, 'n'));
    EXPECT_EQ(std::string(field), std::string(33, 'n'));
}

class AppOptionsFileTest : public pelx::testing::IsolatedTest {};

// Reading the options also changes the file: flags that are missing are added with their default,
// while a flag already there keeps its value.
TEST_F(AppOptionsFileTest, MissingFlagsAreWrittenBackAsFalse) {
    const std::string ini = (tempDir() / "PELX_910.INI").string();
    { std::ofstream(ini) << "[TWAIN.App]\nAllowDisable=TRUE\nICapPhysicalWidth=2550\n"; }
    // The stream that wrote the file was a temporary, so the text is flushed and the file closed
    // before this reads it.
    const AppOptions o = readAppOptions(ini, "TWAIN.App");
    EXPECT_TRUE(o.allowDisable);
    EXPECT_FALSE(o.modalUI);
    EXPECT_EQ(o.physicalWidth, 2550);
    // A missing size is reported as -1, which tells it apart from a size that was given.
    EXPECT_EQ(o.physicalHeight, -1);
    char buf[16];
    // The default passed here is empty, so FALSE can only come from the file itself.
    for (const char* key : {"ModalUI", "Allow5InPxfer", "InvertGrayscale"}) {
        GetPrivateProfileString("TWAIN.App", key, "", buf, sizeof buf, ini.c_str());
        EXPECT_STREQ(buf, "FALSE") << key;
    }
    GetPrivateProfileString("TWAIN.App", "AllowDisable", "", buf, sizeof buf, ini.c_str());
    EXPECT_STREQ(buf, "TRUE");
}

}  // namespace
}  // namespace pelx::twain
