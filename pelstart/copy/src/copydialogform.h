#pragma once
// The copy options dialog's controls as values, and how they follow one
// another: the size presets, slider and edit, the limits applied when an
// edit is left, the layout buttons that switch the other choices on and off,
// and what OK collects. No window: the dialog procedure keeps one per dialog.

#include <map>
#include <string>

#include "copydialogrecord.h"

namespace pelx::start::copy {

class CopyDialogForm {
public:
    // The controls as the dialog starts with the record.
    explicit CopyDialogForm(const CopyDialogRecord& record);

    std::string text(int id) const;
    void setText(int id, const std::string& text);  // as typed: no other control follows
    int position(int id) const;                     // slider
    int selection(int id) const;                    // list, -1 none
    bool checked(int id) const;
    bool enabled(int id) const;

    // What the user does.
    void choosePreset(int index);
    void moveSizeSlider(int position);
    void moveLevelSlider(int position);
    void sizeEdited();  // the size edit changed
    void sizeLeft();    // the size edit lost the focus
    void countLeft();
    void click(int id);  // a radio button or the check box
    void chooseListItem(int index);

    // OK: the fields of the record.
    void collect(CopyDialogRecord& record) const;

private:
    void setSizeText(int percent);
    void setLayout(int id);

    std::map<int, std::string> texts_;
    std::map<int, int> positions_;
    std::map<int, int> selections_;
    std::map<int, bool> checks_;
    std::map<int, bool> disabled_;
};

// The size of each preset of list 10771.
inline constexpr int kSizePresetPercent[] = {72, 92, 95, 86, 100};

}  // namespace pelx::start::copy
