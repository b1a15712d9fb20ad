/*
 * Lets update handlers enable, check and label a QAction, whose data holds the command number. The
 * setters record the value in CCmdUI, where DoUpdate looks afterwards, and touch the action only
 * when it differs, so repeated idle updates cause no needless change signals.
 */
#pragma once
// Update-UI onto a QAction: menu items and tool buttons.

#include <QAction>

#include "pelx/afx/cmdtarget.h"

class ActionCmdUI : public CCmdUI {
public:
    explicit ActionCmdUI(QAction* a) : CCmdUI(a->data().toUInt()), action_(a) {}
    void Enable(bool on) override {
        CCmdUI::Enable(on);
        if (action_->isEnabled() != on)
            action_->setEnabled(on);
    }
    void SetCheck(int check) override {
        CCmdUI::SetCheck(check);
        // An action must be checkable before setChecked has any effect on it.
        if (!action_->isCheckable())
            action_->setCheckable(true);
        if (action_->isChecked() != (check != 0))
            action_->setChecked(check != 0);
    }
    void SetRadio(bool on) override { SetCheck(on ? 1 : 0); }
    void SetText(const std::string& text) override {
        CCmdUI::SetText(text);
        const QString t = QString::fromStdString(text);
        if (action_->text() != t)
            action_->setText(t);
    }

private:
    QAction* action_;
};

// The command number an action raises (0 for none).
inline UINT actionCommand(const QAction* a) {
    // A separator carries no data, so it reads as 0 too.
    return a->data().toUInt();
}
