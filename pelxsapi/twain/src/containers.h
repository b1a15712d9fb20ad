#pragma once
// Capability containers: fixed-point values, the containers the source hands
// out, and reading what an application hands in (checked against the
// capability's limits before any item is read).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pelx/twain/twaintypes.h"

namespace pelx::twain {

TW_FIX32 toFix32(double value);
double fromFix32(TW_FIX32 value);
TW_UINT32 fix32Bits(TW_FIX32 value);
TW_FIX32 fix32FromBits(TW_UINT32 bits);
inline bool sameFix32(TW_FIX32 a, TW_FIX32 b) {
    return a.Whole == b.Whole && a.Frac == b.Frac;
}

// Items of any container as 32-bit words (FIX32 as Whole << 16 | Frac,
// 16-bit types zero-extended).
struct Items {
    TW_UINT16 itemType = 0;
    std::vector<TW_UINT32> values;
    TW_UINT32 currentIndex = 0;
    TW_UINT32 defaultIndex = 0;
};

// New containers from the source manager's memory, or null.
TW_HANDLE makeOneValue(TW_UINT16 itemType, TW_UINT32 value);
TW_HANDLE makeEnumeration(const Items& items);
TW_HANDLE makeArray(TW_UINT16 itemType, std::span<const TW_UINT32> values);

// An application's container. What it holds is read only after its header
// passed: a known container, 1..maxItems items of `expectedType`, the
// current and default index inside the list. Null on any mismatch.
struct Container {
    TW_UINT16 conType = 0;
    Items items;
    TW_UINT32 current() const { return items.values.at(items.currentIndex); }
};
std::optional<Container> readContainer(TW_UINT16 conType, const void* data, TW_UINT16 expectedType,
                                       TW_UINT32 maxItems);

// The first word of a one-value container, or of the current item of an
// enumeration, as SET takes it for single-valued capabilities.
std::optional<TW_UINT32> singleValue(const Container& c, bool enumerationToo);

}  // namespace pelx::twain
