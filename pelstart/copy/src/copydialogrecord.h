#pragma once
// The record the copy options dialog procedure CopyDialog is created with,
// and the numbers of its controls.

#include <cstdint>

#include "pelelo03.h"
#include "pelvdi03.h"

struct CopyDialogRecord {
    int32_t level = 2;        // slider 10769, 0..4
    int32_t sizeOffset = 50;  // size in percent - 50 (0..150)
    int32_t count = 1;        // 1..99
    int32_t firstChoice = 1;  // 10784 -> 2, 10785 -> 1, else 0
    int32_t layout = 2;       // 10788 -> 0, 10768 -> 1, else 2
    int32_t listChoice = 0;   // list 10783 items -> 0, 7, 3, 4
    int32_t extraChoice = 0;  // kept as handed in
    int32_t check = 1;        // check box 10773
    // Working values while the dialog is open.
    int32_t sizePercent = 100;
    int32_t sizePresetIndex = 4;
    int32_t listIndex = 0;
    int32_t sliderPosition = 50;
    HVDICLIENT deviceClient = 0;  // required
    HOBJECT activeUI = 0;         // "ActiveUI" while the dialog is open
};

namespace pelx::start::copy::ids {
inline constexpr int kLevelSlider = 10769;
inline constexpr int kSizeSlider = 10757;
inline constexpr int kSizeEdit = 10770;
inline constexpr int kSizePresets = 10771;
inline constexpr int kCountEdit = 10766;
inline constexpr int kCountUpDown = 10758;
inline constexpr int kFirst2 = 10784;
inline constexpr int kFirst1 = 10785;
inline constexpr int kFirst0 = 10786;
inline constexpr int kLayout0 = 10788;
inline constexpr int kLayout1 = 10768;
inline constexpr int kLayout2 = 10787;
inline constexpr int kList = 10783;
inline constexpr int kExtraButton = 10781;
inline constexpr int kCheck = 10773;
}  // namespace pelx::start::copy::ids
