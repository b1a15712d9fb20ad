/*
 * Builds the rows of a page's table, each tying a value, held either as a device object or as a
 * section and key of a settings file, to a control. A row starts from one of the two static
 * factories and is refined by chained const calls, which return a changed copy and leave the row
 * they were called on alone. constrain() later applies a finished row's limits to a value.
 */
#include "pelx/sheets/binding.h"

#include <algorithm>

namespace pelx::sheets {

Binding Binding::deviceObject(WORD number, WORD type, int control) {
    Binding b;
    b.object = number;
    b.type = type;
    b.control = control;
    return b;
}

Binding Binding::iniKey(std::string section, std::string key, WORD type, int control) {
    Binding b;
    b.section = std::move(section);
    b.key = std::move(key);
    b.type = type;
    b.control = control;
    return b;
}

Binding Binding::withDefault(int64_t n) const {
    Binding b = *this;
    b.defaultValue = DoxValue::ofNumber(n);
    return b;
}

Binding Binding::withDefault(std::string text) const {
    Binding b = *this;
    b.defaultValue = DoxValue::ofText(std::move(text));
    return b;
}

Binding Binding::withDefault(std::vector<uint8_t> bytes) const {
    Binding b = *this;
    b.defaultValue = DoxValue::ofBytes(std::move(bytes));
    return b;
}

Binding Binding::limits(int64_t lo, int64_t hi) const {
    Binding b = *this;
    b.minimum = lo;
    b.maximum = hi;
    return b;
}

// Uses the same two fields as limits(), so the later call wins. For text, constrain() reads
// maximum as a byte count and takes 0 as no limit.
Binding Binding::maxLength(int chars) const {
    Binding b = *this;
    b.minimum = 0;
    b.maximum = chars;
    return b;
}

Binding Binding::notifying() const {
    Binding b = *this;
    b.notify = true;
    return b;
}

Binding Binding::errorText(UINT id) const {
    Binding b = *this;
    b.errorTextId = id;
    return b;
}

Binding Binding::unavailable() const {
    Binding b = *this;
    b.startUnavailable = true;
    return b;
}

Binding Binding::shownAs(ControlKind k) const {
    Binding b = *this;
    b.kind = k;
    return b;
}

Binding Binding::checkValues(int64_t checked, int64_t unchecked) const {
    Binding b = *this;
    b.kind = ControlKind::Check;
    b.checkedValue = checked;
    b.uncheckedValue = unchecked;
    return b;
}

DoxValue constrain(const Binding& b, DoxValue v) {
    if (b.type == kTypeText) {
        // The device counts bytes; a cut never splits a UTF-8 character.
        if (b.maximum > 0 && v.text.size() > static_cast<size_t>(b.maximum)) {
            size_t n = static_cast<size_t>(b.maximum);
            // Byte n is the first one dropped, so the cut moves back while that byte continues a
            // character. With a maximum of 4, "abcé" has 5 bytes, n = 4 points into é, and 3 bytes
            // are kept.
            while (n > 0 && (static_cast<unsigned char>(v.text[n]) & 0xC0) == 0x80)
                --n;
            v.text.resize(n);
        }
    } else if (b.type != kTypeBytes && b.hasLimits()) {
        v.number = std::clamp(v.number, b.minimum, b.maximum);
    }
    return v;
}

}  // namespace pelx::sheets
