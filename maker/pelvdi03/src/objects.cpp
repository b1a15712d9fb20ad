/*
 * Holds the fixed tables of the device's objects and parameters, and converts object values
 * between numbers, stored bytes and display text. A small set of builders fills the object table,
 * so that sizes and default bytes agree with each type. A written value passes through
 * normaliseValue, which checks it against its table entry and yields the bytes to store;
 * formatValue turns such bytes into text. Numbers are little-endian throughout, and the type
 * decides whether two bytes are read as signed.
 */
#include "objects.h"

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <sstream>

#include "pelvdi03.h"

namespace pelx::vdi {
namespace {

// Packs 16-bit values high byte first, the opposite of numberBytes: 320 becomes 01 40 and -28
// becomes FF E4. The result is used as a plain byte string, so the number functions never read it.
Bytes be16(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) {
        const auto u = static_cast<uint16_t>(static_cast<int16_t>(v));
        out.push_back(static_cast<uint8_t>(u >> 8));
        out.push_back(static_cast<uint8_t>(u & 0xFF));
    }
    return out;
}

// Enumerations and collections take 2 bytes, the other number types 4. The default is encoded in
// that size, so a volume of 67 is kept as 43 00 00 00.
ObjectSpec number(WORD n, WORD type, LONG def, LONG lo, LONG hi, const char* name,
                  bool readOnly = false, bool computed = false) {
    const DWORD size = (type == VDI_TYPE_ENUM || type == VDI_TYPE_COLLECTION) ? 2 : 4;
    return {n, type, size, lo, hi, readOnly, computed, name, numberBytes(def, size)};
}

// The size is the most characters allowed, without a terminator. The zero limits are not used for
// texts, and a new device has an empty one.
ObjectSpec text(WORD n, DWORD chars, const char* name) {
    return {n, VDI_TYPE_TEXT, chars, 0, 0, false, false, name, Bytes{}};
}

// The default also sets the size, and normaliseValue accepts only that exact length. Changing the
// length of a default therefore changes which writes are accepted.
ObjectSpec bytes(WORD n, Bytes def, const char* name) {
    const auto size = static_cast<DWORD>(def.size());
    return {n, VDI_TYPE_BYTES, size, 0, 0, false, false, name, std::move(def)};
}

const std::vector<ObjectSpec>& catalogue() {
    // Built on the first call and never changed afterwards, so the pointers findObject gives out
    // stay valid until the program ends.
    static const std::vector<ObjectSpec> specs = {
        number(VDI_OBJ_SERVICE_ACTION, VDI_TYPE_ENUM, 1, 0, 10, "service action"),
        text(VDI_OBJ_FAX_NUMBER, 20, "fax number"),
        text(VDI_OBJ_FAX_HEADER, 25, "fax header"),
        number(VDI_OBJ_RECEIVE_REDUCE, VDI_TYPE_INTEGER, 0, 0, 100, "receive reduction"),
        number(VDI_OBJ_RECEIVE_MODE, VDI_TYPE_ENUM, 1, 1, 4, "receive mode"),
        number(VDI_OBJ_KEY_SOUND, VDI_TYPE_ENUM, 2, 1, 2, "key sound"),
        number(VDI_OBJ_VOLUME, VDI_TYPE_INTEGER, 67, 0, 100, "volume"),
        text(VDI_OBJ_ACCESS_CODE, 35, "access code"),
        number(VDI_OBJ_DIAL_PREFIX, VDI_TYPE_ENUM, 1, 1, 2, "dial prefix"),
        number(VDI_OBJ_ANSWER_MODE, VDI_TYPE_ENUM, 2, 1, 2, "answer mode"),
        number(VDI_OBJ_END_SOUND, VDI_TYPE_ENUM, 2, 1, 2, "end-of-job sound"),
        number(VDI_OBJ_RING_COUNT, VDI_TYPE_INTEGER, 2, 1, 6, "rings before answer"),
        number(VDI_OBJ_RING_COUNT_MIN, VDI_TYPE_INTEGER, 1, 1, 6, "fewest rings", true),
        number(VDI_OBJ_RING_COUNT_MAX, VDI_TYPE_INTEGER, 6, 1, 6, "most rings", true),
        number(VDI_OBJ_RING_PATTERN, VDI_TYPE_COLLECTION, 7, 0, 15, "ring pattern"),
        number(VDI_OBJ_RECEIVE_PRINT, VDI_TYPE_ENUM, 1, 1, 2, "print received faxes"),
        number(VDI_OBJ_DIAL_MODE, VDI_TYPE_ENUM, 1, 1, 2, "dial mode"),
        number(VDI_OBJ_REDIAL_COUNT, VDI_TYPE_INTEGER, 2, 0, 99, "redial attempts", true),
        number(VDI_OBJ_REDIAL, VDI_TYPE_COLLECTION, 2, 0, 3, "redial"),
        number(VDI_OBJ_FAX_CONTRAST, VDI_TYPE_INTEGER, 50, 0, 100, "fax contrast"),
        bytes(VDI_OBJ_FAX_RESOLUTION, Bytes{0x00, 0xCB, 0, 0, 0x00, 0xC4, 0, 0}, "fax resolution"),
        number(VDI_OBJ_FAX_PHOTO, VDI_TYPE_ENUM, 1, 1, 2, "fax photo mode"),
        bytes(VDI_OBJ_FORWARD_START, Bytes(7, 0), "forwarding start"),
        bytes(VDI_OBJ_FORWARD_STOP, Bytes(7, 0), "forwarding stop"),
        text(VDI_OBJ_FORWARD_NUMBER, 50, "forwarding number"),
        number(VDI_OBJ_FEEDER_STATUS, VDI_TYPE_ENUM, VDI_FEEDER_EMPTY, 0, 0xFF, "feeder status",
               true, true),
        number(VDI_OBJ_PAPER_SIZE, VDI_TYPE_ENUM, 26, 1, 30, "paper size"),
        bytes(VDI_OBJ_COLOUR_SETTING, be16({320, -28, -50, -42, 357, -40, 2, -106, 351}),
              "colour setting"),
        number(VDI_OBJ_BUSY_STATE, VDI_TYPE_VALUE32, 0, 0, 0x7FFFFFFF, "busy state", true, true),
        number(VDI_OBJ_COPY_TASK, VDI_TYPE_ENUM, 0, 0, 1, "copy task", true, true),
        number(VDI_OBJ_COPY_UI, VDI_TYPE_ENUM, 0, 0, 1, "copy dialog", true, true),
    };
    return specs;
}

// Each entry is number, default, minimum, maximum: parameter 143 starts at 3 and may be 0 to
// 65535.
constexpr ParameterSpec kParameters[] = {
    {143, 3, 0, 0xFFFF}, {154, 1, 0, 1},     {160, 1, 0, 1},     {183, 0, 0, 255},
    {184, 0, 0, 255},    {270, 46, 0, 255},  {271, 49, 0, 255},  {272, 55, 0, 255},
    {273, 76, 0, 255},   {274, 83, 0, 255},  {275, 100, 0, 255}, {276, 65, 0, 255},
    {277, 70, 0, 255},   {278, 79, 0, 255},  {279, 115, 0, 255}, {280, 120, 0, 255},
    {281, 145, 0, 255},  {282, 65, 0, 255},  {283, 70, 0, 255},  {284, 79, 0, 255},
    {285, 110, 0, 255},  {286, 121, 0, 255}, {287, 147, 0, 255},
};

}  // namespace

std::span<const ObjectSpec> objectCatalogue() {
    return catalogue();
}

// The argument is wider than the stored number, so a value above 65535 finds nothing instead of
// being cut to a number that exists. Callers must handle the null result.
const ObjectSpec* findObject(DWORD n) {
    for (const auto& s : catalogue())
        if (s.number == n)
            return &s;
    return nullptr;
}

std::span<const ParameterSpec> parameterCatalogue() {
    return kParameters;
}

const ParameterSpec* findParameter(DWORD n) {
    for (const auto& p : kParameters)
        if (p.number == n)
            return &p;
    return nullptr;
}

bool isNumberType(WORD type) {
    return type == VDI_TYPE_ENUM || type == VDI_TYPE_INTEGER || type == VDI_TYPE_COLLECTION ||
           type == VDI_TYPE_VALUE32;
}

// Types match when they are equal or belong to the same size group, 2 or 4 bytes. Texts and byte
// strings match only themselves.
bool typesCompatible(WORD objectType, WORD given) {
    if (objectType == given)
        return true;
    auto two = [](WORD t) { return t == VDI_TYPE_ENUM || t == VDI_TYPE_COLLECTION; };
    auto four = [](WORD t) { return t == VDI_TYPE_INTEGER || t == VDI_TYPE_VALUE32; };
    return (two(objectType) && two(given)) || (four(objectType) && four(given));
}

// Writes the low byte first and drops what does not fit, so -1 in 2 bytes is FF FF. It does not
// check the range; normaliseValue does that before calling it.
Bytes numberBytes(LONG value, DWORD size) {
    Bytes out(size, 0);
    const auto u = static_cast<uint32_t>(value);
    for (DWORD i = 0; i < size && i < 4; ++i)
        out[i] = static_cast<uint8_t>(u >> (8 * i));
    return out;
}

// Reads at most four bytes, and missing ones count as zero. Two bytes are signed only for an
// enumeration: FF FF is -1 there, but 65535 for a collection.
LONG bytesNumber(const Bytes& b, WORD type) {
    uint32_t u = 0;
    for (size_t i = 0; i < b.size() && i < 4; ++i)
        u |= uint32_t(b[i]) << (8 * i);
    if (b.size() == 2 && type == VDI_TYPE_ENUM)
        return static_cast<int16_t>(u);
    if (b.size() == 2)
        return static_cast<LONG>(u & 0xFFFF);
    return static_cast<LONG>(u);
}

// Checks the pointer, then the type, then length and content. `out` is written only on success, so
// a refused value leaves the caller's bytes as they were.
LONG normaliseValue(const ObjectSpec& spec, const uint8_t* data, WORD type, DWORD length,
                    Bytes* out) {
    if (!data && length > 0)
        return VDI_E_INVALID_ARGUMENT;
    if (!typesCompatible(spec.type, type))
        return VDI_E_OBJECT_TYPE;
    if (isNumberType(spec.type)) {
        // A number comes in its own size; a 2-byte number may also come as 4.
        if (length != spec.size && !(spec.size == 2 && length == 4))
            return VDI_E_OBJECT_TYPE;
        Bytes given(data, data + length);
        // Two bytes are read by the object's own type, not the given one. Four bytes are read in
        // full, so the range check comes before narrowing: 65537 for a 2-byte object is refused
        // instead of being stored as 1.
        const LONG v = bytesNumber(given, length == 2 ? spec.type : VDI_TYPE_INTEGER);
        if (v < spec.minimum || v > spec.maximum)
            return VDI_E_BAD_VALUE;
        *out = numberBytes(v, spec.size);
        return VDI_OK;
    }
    if (spec.type == VDI_TYPE_TEXT) {
        // The text ends at the first zero byte, or at the given length when there is none. The
        // limit applies to what comes before it, so 20 characters and a terminator fit an object
        // of size 20.
        const auto* end = static_cast<const uint8_t*>(std::memchr(data, 0, length));
        const size_t n = end ? static_cast<size_t>(end - data) : length;
        if (n > spec.size)
            return VDI_E_PATH_TOO_LONG;
        out->assign(data, data + n);
        return VDI_OK;
    }
    // Byte strings are taken whole, zero bytes included, and only in their exact size.
    if (length != spec.size)
        return VDI_E_OBJECT_TYPE;
    out->assign(data, data + length);
    return VDI_OK;
}

std::string formatValue(const ObjectSpec& spec, const Bytes& value) {
    if (isNumberType(spec.type)) {
        const LONG v = bytesNumber(value, spec.type);
        // Collections and 32-bit values are shown in hexadecimal, other numbers in decimal: a ring
        // pattern of 7 gives "0x7", a volume of 67 gives "67".
        if (spec.type == VDI_TYPE_VALUE32 || spec.type == VDI_TYPE_COLLECTION) {
            std::ostringstream s;
            s << "0x" << std::hex << std::uppercase << static_cast<uint32_t>(v);
            return s.str();
        }
        return std::to_string(v);
    }
    if (spec.type == VDI_TYPE_TEXT)
        return "\"" + std::string(value.begin(), value.end()) + "\"";
    std::ostringstream s;
    s << std::hex << std::uppercase << std::setfill('0');
    // setw holds for one output only, so it is set again for each byte, after the separator. The
    // cast to int makes the stream print a number instead of a character; the bytes 0 and 203 give
    // "00 CB".
    for (size_t i = 0; i < value.size(); ++i)
        s << (i ? " " : "") << std::setw(2) << int(value[i]);
    return s.str();
}

}  // namespace pelx::vdi
