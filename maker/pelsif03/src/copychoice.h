#pragma once
// The copy dialog's values without the widgets: what a record brings in
// (out-of-range fields start at their defaults) and the reduce / enlarge
// presets.

#include <QStringList>

#include "pelsif03.h"

namespace pelx::sif {

inline constexpr int kCopySizeMin = 50;
inline constexpr int kCopySizeMax = 200;
inline constexpr int kCopySizePresets[] = {100, 78, 94, 97, 64, 200};
inline constexpr int kCopyPresetCount = 6;  // the list's last item is "other size"

// The record as the dialog starts with it.
CopyOptions normalisedCopyOptions(const CopyOptions& in);
// The preset of a size, kCopyPresetCount for another size.
int copyPresetOf(int percent);
// The items of a text whose choices are separated by '|', padded with
// numbers when the text has fewer than `count`.
QStringList choiceList(const QString& text, int count);

}  // namespace pelx::sif
