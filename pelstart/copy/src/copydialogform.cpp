/*
 * Keeps the dialog's controls as values in maps by control id and applies the rules that tie them
 * together. The size exists three times, as edit text, slider position (percent minus 50) and
 * preset index, and the method for a change to one of them brings the others along. The layout
 * choice switches a group of controls on and off. At the end collect() turns the state into record
 * fields, reversing the mappings of the constructor.
 */
#include "copydialogform.h"

#include <algorithm>
#include <charconv>

namespace pelx::start::copy {
namespace {

// Record value by list position: position 2 stands for 3. The constructor searches for the value
// and falls back to position 0, while collect() indexes by position.
constexpr int kListValues[] = {0, 7, 3, 4};
constexpr int kPairs[][2] = {{10775, ids::kList},
                             {10776, ids::kFirst2},
                             {ids::kFirst1, ids::kFirst0},
                             {ids::kExtraButton, 10779}};

// The leading number of an edit's text; `fallback` when there is none.
int number(const std::string& s, int fallback) {
    int v = fallback;
    const char* b = s.data();
    while (b < s.data() + s.size() && *b == ' ')
        ++b;
    // Parsing stops after the digits, so "75%" gives 75. An empty text or a number too large for
    // int gives the fallback.
    const auto r = std::from_chars(b, s.data() + s.size(), v);
    return r.ec == std::errc() ? v : fallback;
}

int presetOf(int percent) {
    for (int i = 0; i < 5; ++i)
        if (kSizePresetPercent[i] == percent)
            return i;
    return -1;
}

}  // namespace

CopyDialogForm::CopyDialogForm(const CopyDialogRecord& r) {
    positions_[ids::kLevelSlider] = std::clamp(r.level, 0, 4);
    texts_[ids::kCountEdit] = std::to_string(std::clamp(r.count, 1, 99));
    checks_[ids::kFirst2] = r.firstChoice == 2;
    checks_[ids::kFirst1] = r.firstChoice == 1;
    checks_[ids::kFirst0] = r.firstChoice != 2 && r.firstChoice != 1;
    int list = 0;
    for (int i = 0; i < 4; ++i)
        if (kListValues[i] == r.listChoice)
            list = i;
    selections_[ids::kList] = list;
    checks_[ids::kCheck] = r.check != 0;
    texts_[ids::kSizeEdit] = "100";
    selections_[ids::kSizePresets] = 4;
    positions_[ids::kSizeSlider] = 50;
    setLayout(r.layout == 0 ? ids::kLayout0 : r.layout == 1 ? ids::kLayout1 : ids::kLayout2);
}

std::string CopyDialogForm::text(int id) const {
    const auto it = texts_.find(id);
    return it == texts_.end() ? std::string() : it->second;
}
void CopyDialogForm::setText(int id, const std::string& text) {
    texts_[id] = text;
}
int CopyDialogForm::position(int id) const {
    const auto it = positions_.find(id);
    return it == positions_.end() ? 0 : it->second;
}
int CopyDialogForm::selection(int id) const {
    const auto it = selections_.find(id);
    return it == selections_.end() ? -1 : it->second;
}
bool CopyDialogForm::checked(int id) const {
    const auto it = checks_.find(id);
    return it != checks_.end() && it->second;
}
// A control is enabled unless the map says otherwise, so those outside kPairs need no entry.
bool CopyDialogForm::enabled(int id) const {
    const auto it = disabled_.find(id);
    return it == disabled_.end() || !it->second;
}

void CopyDialogForm::setSizeText(int percent) {
    texts_[ids::kSizeEdit] = std::to_string(percent);
}

void CopyDialogForm::choosePreset(int index) {
    if (index < 0 || index >= 5)
        return;
    // Preset 0 is 72 percent: the edit shows 72 and the slider goes to 22.
    selections_[ids::kSizePresets] = index;
    setSizeText(kSizePresetPercent[index]);
    positions_[ids::kSizeSlider] = kSizePresetPercent[index] - 50;
}

void CopyDialogForm::moveSizeSlider(int position) {
    position = std::clamp(position, 0, 150);
    positions_[ids::kSizeSlider] = position;
    setSizeText(position + 50);
    // Position 42 is 92 percent and selects preset 1; position 43 is 93 percent, fits no preset
    // and sets the selection to -1.
    selections_[ids::kSizePresets] = presetOf(position + 50);
}

void CopyDialogForm::moveLevelSlider(int position) {
    positions_[ids::kLevelSlider] = std::clamp(position, 0, 4);
}

// The text is left as typed, since correcting it here would disturb a number still being entered:
// the "1" of "120" just puts the slider at 0 until more digits arrive.
void CopyDialogForm::sizeEdited() {
    const int value = number(text(ids::kSizeEdit), 0);
    selections_[ids::kSizePresets] = presetOf(value);
    positions_[ids::kSizeSlider] = std::clamp(value - 50, 0, 150);
}

void CopyDialogForm::sizeLeft() {
    const int value = number(text(ids::kSizeEdit), 0);
    // Empty text reads as 0 and becomes 50, and 250 becomes 200. setSizeText() changes the text
    // alone, so sizeEdited() must follow to align preset and slider.
    if (value < 50 || value > 200) {
        setSizeText(value < 50 ? 50 : 200);
        sizeEdited();
    }
}

void CopyDialogForm::countLeft() {
    const int value = number(text(ids::kCountEdit), 0);
    if (value < 1)
        texts_[ids::kCountEdit] = "1";
    else if (value > 99)
        texts_[ids::kCountEdit] = "99";
}

void CopyDialogForm::setLayout(int id) {
    for (int b : {ids::kLayout0, ids::kLayout1, ids::kLayout2})
        checks_[b] = b == id;
    // Disabling leaves checks and selections as they are, so they are still there when kLayout2 is
    // chosen again, and collect() reports them even while disabled.
    const bool on = id == ids::kLayout2;
    for (const auto& pair : kPairs)
        for (int control : pair)
            disabled_[control] = !on;
}

void CopyDialogForm::click(int id) {
    switch (id) {
        case ids::kLayout0:
        case ids::kLayout1:
        case ids::kLayout2:
            return setLayout(id);
        case ids::kFirst2:
        case ids::kFirst1:
        case ids::kFirst0:
            if (!enabled(id))
                return;
            for (int b : {ids::kFirst2, ids::kFirst1, ids::kFirst0})
                checks_[b] = b == id;
            return;
        case ids::kCheck:
            checks_[id] = !checked(id);
            return;
        default:
            return;
    }
}

void CopyDialogForm::chooseListItem(int index) {
    if (index >= 0 && index < 4 && enabled(ids::kList))
        selections_[ids::kList] = index;
}

void CopyDialogForm::collect(CopyDialogRecord& r) const {
    r.level = position(ids::kLevelSlider);
    r.sizeOffset = position(ids::kSizeSlider);
    // OK can come without the edit losing the focus, so the limits of countLeft() are applied here
    // again.
    r.count = std::clamp(number(text(ids::kCountEdit), 1), 1, 99);
    r.firstChoice = checked(ids::kFirst2) ? 2 : checked(ids::kFirst1) ? 1 : 0;
    r.layout = checked(ids::kLayout0) ? 0 : checked(ids::kLayout1) ? 1 : 2;
    const int list = selection(ids::kList);
    r.listChoice = list >= 0 && list < 4 ? kListValues[list] : 0;
    r.check = checked(ids::kCheck) ? 1 : 0;
    // Taken from the slider, which sizeEdited() keeps within 0 to 150, so a typed 30 gives 50 even
    // if the edit was not left first.
    r.sizePercent = position(ids::kSizeSlider) + 50;
    r.sizePresetIndex = selection(ids::kSizePresets);
    r.listIndex = list;
    r.sliderPosition = position(ids::kSizeSlider);
}

}  // namespace pelx::start::copy
