#pragma once
// One row of a page's table: where a setting lives (a device object or a key
// of the device's settings file), its value type, the control that shows it,
// its default and limits. Reading, showing, comparing and writing back follow
// from the table.
//
//   static const Binding kTable[] = {
//       Binding::deviceObject(39, kTypeInteger, IDC_VOLUME).withDefault(67).limits(0, 100)
//           .notifying().errorText(IDS_VOLUME),
//       Binding::iniKey("Sounds", "Beep", kTypeInteger, IDC_BEEP).withDefault(1),
//   };

#include <string>

#include "pelx/sheets/doxvalue.h"

namespace pelx::sheets {

// How the control shows the value.
enum class ControlKind {
    Auto,   // by the control's class: edit, spin box, check box or list
    Edit,   // text, or a number as digits
    Check,  // checked when the value is `checkedValue`
    List,   // the entry at index value - minimum
    None,   // not shown by the framework (the page draws it)
};

struct Binding {
    WORD object = 0;  // device object; 0 for a settings-file key
    std::string section, key;
    WORD type = kTypeInteger;
    int control = 0;
    DoxValue defaultValue;
    int64_t minimum = 0, maximum = 0;  // numbers; maximum is the text length (0 no limit)
    bool notify = false;               // ask the device for its changes
    UINT errorTextId = 0;              // names the object in the read-error box
    bool startUnavailable = false;
    ControlKind kind = ControlKind::Auto;
    int64_t checkedValue = 1;
    int64_t uncheckedValue = 2;

    static Binding deviceObject(WORD number, WORD type, int control);
    static Binding iniKey(std::string section, std::string key, WORD type, int control);

    bool isObject() const { return object != 0; }
    bool hasLimits() const { return minimum < maximum; }

    Binding withDefault(int64_t n) const;
    Binding withDefault(std::string text) const;
    Binding withDefault(std::vector<uint8_t> bytes) const;
    Binding limits(int64_t lo, int64_t hi) const;
    Binding maxLength(int chars) const;
    Binding notifying() const;
    Binding errorText(UINT id) const;
    Binding unavailable() const;
    Binding shownAs(ControlKind k) const;
    Binding checkValues(int64_t checked, int64_t unchecked) const;
};

// The value kept in the binding's limits: numbers clamped, texts cut.
DoxValue constrain(const Binding& b, DoxValue v);

}  // namespace pelx::sheets
