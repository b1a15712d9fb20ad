#pragma once
// Values of device objects and settings as the pages hold them, and their
// byte forms on the device's side.

#include <cstdint>
#include <string>
#include <vector>

#include "pelx/wintypes.h"

namespace pelx::sheets {

// Value types as device objects report and take them.
constexpr WORD kTypeEnum = 1;        // 2 bytes
constexpr WORD kTypeInteger = 2;     // 4 bytes, signed
constexpr WORD kTypeCollection = 3;  // 2 bytes of flag bits
constexpr WORD kTypeText = 4;
constexpr WORD kTypeBytes = 5;
constexpr WORD kTypeValue32 = 8;  // 4 bytes, unsigned

// Reads go into a buffer of this size.
constexpr DWORD kReadBufferSize = 256;

bool isTextType(WORD type);
bool isBytesType(WORD type);

struct DoxValue {
    int64_t number = 0;          // enumerations and integers
    std::string text;            // texts
    std::vector<uint8_t> bytes;  // byte strings

    bool operator==(const DoxValue&) const = default;
    static DoxValue ofNumber(int64_t n) { return {n, {}, {}}; }
    static DoxValue ofText(std::string t) { return {0, std::move(t), {}}; }
    static DoxValue ofBytes(std::vector<uint8_t> b) { return {0, {}, std::move(b)}; }
};

// A read buffer as the device filled it. The text is cut at the length the
// device gave and at the buffer's end, so an unterminated buffer never runs
// over; byte strings keep exactly the length read.
DoxValue decodeValue(WORD type, const uint8_t* buffer, DWORD size, DWORD length);

// The bytes written for a value of the type (texts without the zero).
std::vector<uint8_t> encodeValue(WORD type, const DoxValue& value);

// For people and test messages.
std::string describeValue(WORD type, const DoxValue& value);

}  // namespace pelx::sheets
