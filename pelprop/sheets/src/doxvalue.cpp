/*
 * Turns the raw bytes of a device value into a DoxValue and back, and renders one as readable
 * text. The type picks the path: text and bytes are carried over as they are, and other types are
 * little-endian numbers. Both directions take a number's width from numberSize(), so the two must
 * stay in step.
 */
#include "pelx/sheets/doxvalue.h"

#include <algorithm>
#include <cstring>

namespace pelx::sheets {

bool isTextType(WORD type) {
    return type == kTypeText;
}

bool isBytesType(WORD type) {
    return type == kTypeBytes;
}

namespace {

size_t numberSize(WORD type) {
    return (type == kTypeEnum || type == kTypeCollection) ? 2 : 4;
}

}  // namespace

DoxValue decodeValue(WORD type, const uint8_t* buffer, DWORD size, DWORD length) {
    if (!buffer)
        return {};
    const size_t n = std::min<size_t>(length, size);
    if (type == kTypeText) {
        // With a size and length of 4, "abcd" has no zero byte, so chars is 4 and "abc" is kept;
        // "abc" plus its zero gives chars = 3 and is kept whole.
        const auto* end = static_cast<const uint8_t*>(std::memchr(buffer, 0, n));
        const size_t chars = end ? static_cast<size_t>(end - buffer) : n;
        // A text that fills the whole buffer loses its last byte to the
        // terminator the page would have written there.
        const size_t kept = (chars == size && size > 0) ? size - 1 : chars;
        return DoxValue::ofText(std::string(reinterpret_cast<const char*>(buffer), kept));
    }
    if (type == kTypeBytes)
        return DoxValue::ofBytes(std::vector<uint8_t>(buffer, buffer + n));
    const size_t width = std::min(numberSize(type), static_cast<size_t>(size));
    uint32_t raw = 0;
    for (size_t i = 0; i < width; ++i)
        raw |= static_cast<uint32_t>(buffer[i]) << (8 * i);
    // Only this type is signed: four FF bytes give -1 here, and 4294967295 for another four-byte
    // type.
    if (type == kTypeInteger)
        return DoxValue::ofNumber(static_cast<int32_t>(raw));
    return DoxValue::ofNumber(raw);
}

std::vector<uint8_t> encodeValue(WORD type, const DoxValue& value) {
    if (type == kTypeText)
        return {value.text.begin(), value.text.end()};
    if (type == kTypeBytes)
        return value.bytes;
    std::vector<uint8_t> out(numberSize(type));
    // The cast keeps the low 32 bits, and a two-byte type then sends only the lower half: 70000
    // (0x11170) goes out as 70 11.
    const auto raw = static_cast<uint32_t>(value.number);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<uint8_t>(raw >> (8 * i));
    return out;
}

std::string describeValue(WORD type, const DoxValue& value) {
    if (type == kTypeText)
        return "\"" + value.text + "\"";
    if (type == kTypeBytes) {
        static const char* hex = "0123456789abcdef";
        std::string s;
        for (uint8_t b : value.bytes) {
            s += hex[b >> 4];
            s += hex[b & 15];
        }
        return "[" + s + "]";
    }
    return std::to_string(value.number);
}

}  // namespace pelx::sheets
