#pragma once
// The product's dialog base: a CDialog with a help context, texts from the
// resource module by number, centred on its owner, and a way to live inside
// another window as a panel (modeless child).

#include <string>

#include "pelx/afx/dialog.h"

class CVantleDialog : public CDialog {
public:
    explicit CVantleDialog(UINT templateId = 0, QWidget* parent = nullptr, UINT helpContext = 0);

    // A modeless panel inside `parent` (no frame of its own).
    bool CreateChild(QWidget* parent);
    // A control's text from string `stringId` of the application's module;
    // false when the module lacks it (the text is left alone).
    bool SetDlgItemTextRes(int id, UINT stringId);
    std::string LoadString(UINT stringId) const;
    int DoModal() override;

    UINT GetHelpContext() const { return m_nIDHelp; }
};
