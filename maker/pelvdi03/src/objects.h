#pragma once
// The device objects the device holds: number, type, size, default, limits.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pelx/wintypes.h"

namespace pelx::vdi {

using Bytes = std::vector<uint8_t>;

struct ObjectSpec {
    WORD number;
    WORD type;     // VDI_TYPE_*
    DWORD size;    // bytes of a number or of a byte string; most characters of a text
    LONG minimum;  // numbers only
    LONG maximum;
    bool readOnly;
    bool computed;     // the device works it out (feeder, busy state); never stored
    const char* name;  // for the status display
    Bytes defaults;    // the value of a new device
};

std::span<const ObjectSpec> objectCatalogue();
const ObjectSpec* findObject(DWORD number);

// Bytes of a number in an object's size (little-endian), and back.
Bytes numberBytes(LONG value, DWORD size);
LONG bytesNumber(const Bytes& bytes, WORD type);
bool isNumberType(WORD type);
// Types that carry the same bytes (an enumeration written as a collection...).
bool typesCompatible(WORD objectType, WORD givenType);

// Checks and normalises a value written to the object: numbers to the
// object's size, texts cut at their terminator. The status when refused.
LONG normaliseValue(const ObjectSpec& spec, const uint8_t* data, WORD type, DWORD length,
                    Bytes* out);

// Text for the status display ("26", "\"ACME\"", "00 CB 00 00 ...").
std::string formatValue(const ObjectSpec& spec, const Bytes& value);

// Parameters: number, default, range.
struct ParameterSpec {
    DWORD number;
    LONG defaultValue;
    LONG minimum;
    LONG maximum;
};
std::span<const ParameterSpec> parameterCatalogue();
const ParameterSpec* findParameter(DWORD number);

}  // namespace pelx::vdi
