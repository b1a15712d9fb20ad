/*
 * Prepares the copy dialog's values: it replaces out-of-range fields, finds the list entry for a
 * size and splits choice texts.
 */
#include "copychoice.h"

namespace pelx::sif {
namespace {

int inRange(int value, int low, int high, int fallback) {
    return value < low || value > high ? fallback : value;
}

}  // namespace

CopyOptions normalisedCopyOptions(const CopyOptions& in) {
    // Starting from a copy carries nExtra through unchecked.
    CopyOptions o = in;
    o.nContrast = inRange(in.nContrast, 0, 4, 2);
    o.nSize = inRange(in.nSize, kCopySizeMin, kCopySizeMax, 100);
    o.nCopies = inRange(in.nCopies, 1, 99, 1);
    o.nQuality = inRange(in.nQuality, 0, 2, 1);
    o.nLayout = inRange(in.nLayout, 0, 2, 0);
    o.nPaper = inRange(in.nPaper, 0, 6, 0);
    return o;
}

// 94 gives index 2; 95 matches nothing and gives 6, the "other size" item.
int copyPresetOf(int percent) {
    for (int i = 0; i < kCopyPresetCount; ++i)
        if (kCopySizePresets[i] == percent)
            return i;
    return kCopyPresetCount;
}

QStringList choiceList(const QString& text, int count) {
    // Splitting an empty text yields one empty item, so the list is cleared before padding. "A|B"
    // with count 4 becomes A, B, 3, 4; surplus items are cut.
    QStringList items = text.split('|');
    if (text.isEmpty())
        items.clear();
    while (items.size() < count)
        items << QString::number(items.size() + 1);
    return items.mid(0, count);
}

}  // namespace pelx::sif
