// Capability containers.

#include "containers.h"

#include <cmath>
#include <cstring>

#include "dsmlink.h"

namespace pelx::twain {
namespace {

// Packs 32-bit item words into TWAIN capability containers and unpacks an application's containers
// into the same form. The make functions allocate a handle, lock it, copy in the header, put the
// items through writeItem and unlock before returning. In the other direction readContainer checks
// the header first and then takes the items through readItem, and singleValue picks one word from
// the result. Header fields sit at unaligned offsets such as 2 and 6, which is why wider values
// are moved with memcpy.
template <typename T>
T readAt(const unsigned char* p, std::size_t offset) {
    T v;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
}

void writeItem(unsigned char* p, TW_UINT16 type, TW_UINT32 value) {
    switch (twItemSize(type)) {
        case 1:
            *p = static_cast<unsigned char>(value);
            break;
        case 2: {
            const auto v = static_cast<TW_UINT16>(value);
            std::memcpy(p, &v, 2);
            break;
        }
        default: {
            // The packed word cannot be copied as it is: 1.5 is 0x00018000, whose little-endian
            // bytes start with the fraction, while TW_FIX32 stores Whole first.
            if (type == TWTY_FIX32) {
                const TW_FIX32 f = fix32FromBits(value);
                std::memcpy(p, &f, 4);
            } else {
                std::memcpy(p, &value, 4);
            }
        }
    }
}

TW_UINT32 readItem(const unsigned char* p, TW_UINT16 type) {
    switch (twItemSize(type)) {
        case 1:
            return *p;
        case 2:
            // Signed values are not sign-extended: a 16-bit -1 comes back as 65535.
            return readAt<TW_UINT16>(p, 0);
        default:
            if (type == TWTY_FIX32)
                return fix32Bits(readAt<TW_FIX32>(p, 0));
            return readAt<TW_UINT32>(p, 0);
    }
}

}  // namespace

TW_FIX32 toFix32(double value) {
    // Rounds to the nearest 1/65536, so 0.1 becomes 6554. The split floors Whole: -0.5 gives
    // -32768, stored as Whole -1 and Frac 32768. The value has to fit the signed 16-bit range of
    // Whole.
    const auto bits = static_cast<int32_t>(std::lround(value * 65536.0));
    TW_FIX32 f;
    f.Whole = static_cast<TW_INT16>(bits >> 16);
    f.Frac = static_cast<TW_UINT16>(bits & 0xffff);
    return f;
}

double fromFix32(TW_FIX32 value) {
    return value.Whole + value.Frac / 65536.0;
}

TW_UINT32 fix32Bits(TW_FIX32 value) {
    // Whole is shifted as unsigned bits, so a negative one keeps its pattern: -0.5 packs to
    // 0xFFFF8000.
    return (static_cast<TW_UINT32>(static_cast<TW_UINT16>(value.Whole)) << 16) | value.Frac;
}

TW_FIX32 fix32FromBits(TW_UINT32 bits) {
    TW_FIX32 f;
    f.Whole = static_cast<TW_INT16>(bits >> 16);
    f.Frac = static_cast<TW_UINT16>(bits & 0xffff);
    return f;
}

TW_HANDLE makeOneValue(TW_UINT16 itemType, TW_UINT32 value) {
    TW_HANDLE h = allocHandle(sizeof(TW_ONEVALUE));
    auto* p = static_cast<unsigned char*>(lockHandle(h));
    if (!p)
        return h;
    std::memcpy(p, &itemType, 2);
    writeItem(p + 2, itemType, value);
    unlockHandle(h);
    return h;
}

TW_HANDLE makeEnumeration(const Items& items) {
    const unsigned size = twItemSize(items.itemType);
    const auto n = static_cast<TW_UINT32>(items.values.size());
    // The count is widened before the multiplication so that, with a 64-bit size_t, a long list
    // cannot wrap the byte size.
    TW_HANDLE h = allocHandle(kEnumerationHeader + std::size_t{n} * size);
    auto* p = static_cast<unsigned char*>(lockHandle(h));
    if (!p)
        return h;
    std::memcpy(p, &items.itemType, 2);
    std::memcpy(p + 2, &n, 4);
    std::memcpy(p + 6, &items.currentIndex, 4);
    std::memcpy(p + 10, &items.defaultIndex, 4);
    for (TW_UINT32 i = 0; i < n; ++i)
        writeItem(p + kEnumerationHeader + i * size, items.itemType, items.values[i]);
    unlockHandle(h);
    return h;
}

TW_HANDLE makeArray(TW_UINT16 itemType, std::span<const TW_UINT32> values) {
    const unsigned size = twItemSize(itemType);
    const auto n = static_cast<TW_UINT32>(values.size());
    TW_HANDLE h = allocHandle(kArrayHeader + std::size_t{n} * size);
    auto* p = static_cast<unsigned char*>(lockHandle(h));
    if (!p)
        return h;
    std::memcpy(p, &itemType, 2);
    std::memcpy(p + 2, &n, 4);
    for (TW_UINT32 i = 0; i < n; ++i)
        writeItem(p + kArrayHeader + i * size, itemType, values[i]);
    unlockHandle(h);
    return h;
}

std::optional<Container> readContainer(TW_UINT16 conType, const void* data, TW_UINT16 expectedType,
                                       TW_UINT32 maxItems) {
    const auto* p = static_cast<const unsigned char*>(data);
    if (!p)
        return std::nullopt;
    Container c;
    c.conType = conType;
    c.items.itemType = readAt<TW_UINT16>(p, 0);
    const unsigned size = twItemSize(c.items.itemType);
    // 16-bit integer types stand in for each other (applications mix them);
    // a fixed-point value must be one.
    const bool fixMismatch = (c.items.itemType == TWTY_FIX32) != (expectedType == TWTY_FIX32);
    // Equal size alone is not enough, since a 32-bit integer and a FIX32 both take four bytes.
    if (size == 0 || size != twItemSize(expectedType) || fixMismatch)
        return std::nullopt;
    switch (conType) {
        case TWON_ONEVALUE:
            c.items.values.push_back(readItem(p + 2, c.items.itemType));
            return c;
        case TWON_ENUMERATION: {
            const auto n = readAt<TW_UINT32>(p, 2);
            c.items.currentIndex = readAt<TW_UINT32>(p, 6);
            c.items.defaultIndex = readAt<TW_UINT32>(p, 10);
            // The loop below reads n items, so the caller's maxItems has to cap n first. With n at
            // 3, indexes 0 to 2 pass, which lets current() find its item later.
            if (n < 1 || n > maxItems || c.items.currentIndex >= n || c.items.defaultIndex >= n)
                return std::nullopt;
            for (TW_UINT32 i = 0; i < n; ++i)
                c.items.values.push_back(
                    readItem(p + kEnumerationHeader + i * size, c.items.itemType));
            return c;
        }
        case TWON_ARRAY: {
            const auto n = readAt<TW_UINT32>(p, 2);
            if (n < 1 || n > maxItems)
                return std::nullopt;
            for (TW_UINT32 i = 0; i < n; ++i)
                c.items.values.push_back(readItem(p + kArrayHeader + i * size, c.items.itemType));
            return c;
        }
        default:
            return std::nullopt;
    }
}

std::optional<TW_UINT32> singleValue(const Container& c, bool enumerationToo) {
    // front() relies on readContainer having stored one item for this type. An array yields no
    // value here.
    if (c.conType == TWON_ONEVALUE)
        return c.items.values.front();
    if (enumerationToo && c.conType == TWON_ENUMERATION)
        return c.current();
    return std::nullopt;
}

}  // namespace pelx::twain
