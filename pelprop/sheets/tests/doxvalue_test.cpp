// Values as they come out of a read buffer and go back to the device.

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

#include "pelx/sheets/binding.h"
#include "pelx/sheets/doxvalue.h"

using namespace pelx::sheets;

namespace {

// Checks the conversions between raw device bytes and DoxValue, and the limits a Binding puts on a
// value. The decode cases are a table: each is laid over a buffer of the full read size, decoded
// with the length the device is said to have given, and compared with the expected value. Encoding
// is checked against exact bytes and by a round trip, constraining on numbers and texts.
struct DecodeCase {
    const char* name;
    WORD type;
    std::vector<uint8_t> buffer;  // padded with `fill` to the read size
    uint8_t fill;
    DWORD length;
    DoxValue expected;
};

// Found by the test library through its argument type, so that a failure prints the case's name
// and not its raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, GivesTheValueReadAndNeverRunsOver) {
    const DecodeCase& c = GetParam();
    // The fill shows a decoder that reads too far: with 'q' behind "abcd" and a length of 2,
    // anything but "ab" gives it away.
    std::vector<uint8_t> buf(kReadBufferSize, c.fill);
    std::memcpy(buf.data(), c.buffer.data(), c.buffer.size());
    EXPECT_EQ(decodeValue(c.type, buf.data(), kReadBufferSize, c.length), c.expected)
        << describeValue(c.type, decodeValue(c.type, buf.data(), kReadBufferSize, c.length));
}

// One short of the buffer, because a text that fills it gives up its last place to the terminator.
// Bytes have no terminator, so their case expects the full size.
const std::string kFull(kReadBufferSize - 1, 'x');

// The given length can be shorter than the data, equal to the buffer or far beyond it (5000), and
// must never lead past the buffer. The value 0x80080000 has its top bit set and would come out
// negative if it were read as signed.
INSTANTIATE_TEST_SUITE_P(
    Values, Decode,
    ::testing::Values(
        DecodeCase{"enum", kTypeEnum, {2, 0, 0xAA, 0xAA}, 0, 2, DoxValue::ofNumber(2)},
        DecodeCase{"collection", kTypeCollection, {0x0F, 0x01}, 0, 2, DoxValue::ofNumber(0x10F)},
        DecodeCase{"negative integer",
                   kTypeInteger,
                   {0xFE, 0xFF, 0xFF, 0xFF},
                   0,
                   4,
                   DoxValue::ofNumber(-2)},
        DecodeCase{"unsigned value",
                   kTypeValue32,
                   {0, 0, 0x08, 0x80},
                   0,
                   4,
                   DoxValue::ofNumber(0x80080000LL)},
        DecodeCase{
            "terminated text", kTypeText, {'F', 'a', 'x', 0, 'z'}, 0, 4, DoxValue::ofText("Fax")},
        DecodeCase{"text cut at the length given",
                   kTypeText,
                   {'a', 'b', 'c', 'd'},
                   'q',
                   2,
                   DoxValue::ofText("ab")},
        DecodeCase{"unterminated full buffer",
                   kTypeText,
                   {},
                   'x',
                   kReadBufferSize,
                   DoxValue::ofText(kFull)},
        DecodeCase{"length beyond the buffer", kTypeText, {}, 'x', 5000, DoxValue::ofText(kFull)},
        DecodeCase{"bytes with zeros keep their length",
                   kTypeBytes,
                   {0, 0xCB, 0, 0, 0, 0xC4, 0, 0},
                   0,
                   8,
                   DoxValue::ofBytes({0, 0xCB, 0, 0, 0, 0xC4, 0, 0})},
        DecodeCase{"bytes cut at the buffer",
                   kTypeBytes,
                   {},
                   7,
                   400,
                   DoxValue::ofBytes(std::vector<uint8_t>(kReadBufferSize, 7))}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) {
        // Test names may hold only letters, digits and underscores, so "negative integer" becomes
        // "negative_integer".
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(Encode, NumbersTakeTheirTypesWidthAndTextsNoTerminator) {
    EXPECT_EQ(encodeValue(kTypeEnum, DoxValue::ofNumber(2)), (std::vector<uint8_t>{2, 0}));
    EXPECT_EQ(encodeValue(kTypeInteger, DoxValue::ofNumber(-1)),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(encodeValue(kTypeText, DoxValue::ofText("ab")), (std::vector<uint8_t>{'a', 'b'}));
    // 1234 is 0x04D2 and needs both bytes of the narrow types, so a lost or swapped byte would
    // show.
    for (WORD type : {kTypeEnum, kTypeInteger, kTypeValue32, kTypeCollection}) {
        const auto bytes = encodeValue(type, DoxValue::ofNumber(1234));
        EXPECT_EQ(decodeValue(type, bytes.data(), static_cast<DWORD>(bytes.size()),
                              static_cast<DWORD>(bytes.size())),
                  DoxValue::ofNumber(1234))
            << "type " << type;
    }
}

// Numbers are pulled to the nearer limit and texts are cut by bytes, not characters.
TEST(Constrain, KeepsValuesInTheTablesLimits) {
    const auto volume = Binding::deviceObject(39, kTypeInteger, 1).limits(0, 100);
    EXPECT_EQ(constrain(volume, DoxValue::ofNumber(140)).number, 100);
    EXPECT_EQ(constrain(volume, DoxValue::ofNumber(-3)).number, 0);
    const auto header = Binding::deviceObject(32, kTypeText, 2).maxLength(4);
    EXPECT_EQ(constrain(header, DoxValue::ofText("abcdef")).text, "abcd");
    // The two bytes of the é are the fourth and fifth. A cut at 4 would split it, so the text
    // falls back to 3 bytes.
    EXPECT_EQ(constrain(header, DoxValue::ofText("abc\xC3\xA9z")).text, "abc");  // not half an é
    // A binding without limits passes a number through unchanged.
    const auto free = Binding::deviceObject(40, kTypeInteger, 3);
    EXPECT_EQ(constrain(free, DoxValue::ofNumber(-99)).number, -99);
}

}  // namespace
