/*
 * Builds a dialog's controls on demand and then shows it in one of two ways: CreateChild turns it
 * into a panel of another window, DoModal centres it and runs it. Both call ensureBuilt first,
 * because OnInitDialog and the size calculation need the controls to exist.
 */
#include "pelmfc03/vantledialog.h"

#include <QScreen>

#include "pelx/afx/app.h"

CVantleDialog::CVantleDialog(UINT templateId, QWidget* parent, UINT helpContext)
    : CDialog(templateId, parent) {
    m_nIDHelp = helpContext;
}

bool CVantleDialog::CreateChild(QWidget* parent) {
    // Qt::Widget clears the window flags, so the dialog is embedded instead of floating above its
    // parent.
    GetWidget()->setParent(parent, Qt::Widget);
    ensureBuilt();
    if (!OnInitDialog())
        return false;
    GetWidget()->show();
    return true;
}

std::string CVantleDialog::LoadString(UINT stringId) const {
    CWinApp* app = AfxGetApp();
    return app ? app->LoadString(stringId) : std::string();
}

bool CVantleDialog::SetDlgItemTextRes(int id, UINT stringId) {
    const std::string text = LoadString(stringId);
    // An empty string counts as lacking.
    if (text.empty())
        return false;
    SetDlgItemText(id, text);
    return true;
}

int CVantleDialog::DoModal() {
    // Centred on the owner (or the screen), as the product's dialogs open.
    ensureBuilt();
    QWidget* w = GetWidget();
    w->adjustSize();
    const QWidget* owner = w->parentWidget();
    const QRect area =
        owner ? owner->frameGeometry() : (w->screen() ? w->screen()->availableGeometry() : QRect());
    if (area.isValid())
        w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
    return CDialog::DoModal();
}
