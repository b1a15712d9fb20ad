/*
 * Runs dialogs on top of a QDialog and gives access to their controls by number. The constructor
 * makes the Qt window, but the controls are built once, on the first DoModal() or Create(), and
 * their push buttons are then wired to send commands through OnCmdMsg(). Ids 1 and 2 reach OnOK
 * and OnCancel that way, and EndDialog() closes the window with a result. The item methods look up
 * a widget by id and try the Qt types they know, so an id that is not found does nothing or gives
 * an empty, zero or -1 result.
 */
#include "pelx/afx/dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "pelx/afx/app.h"
#include "pelx/afx/prompts.h"

namespace {

// The Qt side: Escape and the frame's close button are Cancel, Enter the
// default button, as the dialog's own OnCancel and OnOK decide.
class DialogWidget : public QDialog {
public:
    DialogWidget(CDialog* owner, QWidget* parent) : QDialog(parent), owner_(owner) {}
    void reject() override { owner_->OnCancel(); }
    // Goes straight to QDialog::done(), since reject() would lead back into OnCancel().
    void finish(int r) { QDialog::done(r); }

protected:
    void closeEvent(QCloseEvent* e) override {
        // The event is refused so that Qt does not close the window by itself. It closes only if
        // OnCancel() ends the dialog.
        e->ignore();
        owner_->OnCancel();
    }

private:
    CDialog* owner_;
};

}  // namespace

const CMessageMap* CDialog::ThisMap() {
    static const CMessageMap map = MessageMapOf<CDialog>(CWnd::ThisMap())
                                       .Command(1, &CDialog::OnOK)
                                       .Command(2, &CDialog::OnCancel);
    return &map;
}

CDialog::CDialog(UINT templateId, QWidget* parent) : m_nIDTemplate(templateId), parent_(parent) {
    Attach(new DialogWidget(this, parent));
}

CDialog::~CDialog() = default;

// Measures all 52 letters at once, which gives a truer average width than a single character. The
// string must keep 52 letters, as FromMetrics() divides on that basis.
DialogUnits CDialog::Units() const {
    const QFontMetrics fm(GetWidget()->font());
    return DialogUnits::FromMetrics(
        fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"), fm.height());
}

void CDialog::ensureBuilt() {
    if (built_)
        return;
    // Set before the work starts, so that a nested or later call does not create the controls
    // twice.
    built_ = true;
    if (!WindowClassName().empty())
        CreateHost(WindowClassName(), m_strCaption);
    // A caption that is already set wins over the string stored under the template id.
    if (m_strCaption.empty() && m_nIDTemplate)
        if (CWinApp* app = AfxGetApp())
            m_strCaption = app->LoadString(m_nIDTemplate);
    if (!m_strCaption.empty())
        GetWidget()->setWindowTitle(QString::fromStdString(m_strCaption));
    OnCreateControls(GetWidget());
    // Must follow OnCreateControls(), because only widgets that exist by now are found. The search
    // covers nested children too.
    for (QWidget* w : GetWidget()->findChildren<QWidget*>())
        wire(w);
}

void CDialog::wire(QWidget* w) {
    auto* b = qobject_cast<QPushButton*>(w);
    // The property marks a button that is already connected. A second connection would send its
    // command twice per click.
    if (!b || b->property("pelxWired").toBool())
        return;
    const int id = GetDlgCtrlID(b);
    if (id <= 0)
        return;
    b->setProperty("pelxWired", true);
    // Push buttons in a QDialog are auto-default, so Enter would press whichever has the focus.
    // With that off, Enter goes to the button with id 1.
    b->setAutoDefault(false);
    if (id == 1)
        b->setDefault(true);
    // The button is the connection's context, so the connection ends with it. The lambda also
    // holds this, so the CDialog must outlive its buttons.
    QObject::connect(b, &QPushButton::clicked, b,
                     [this, id] { OnCmdMsg(static_cast<UINT>(id), nullptr); });
}

// The controls are built once, but OnInitDialog() runs on every call. If it returns false the
// dialog is not shown and the result is -1.
int CDialog::DoModal() {
    ensureBuilt();
    if (!OnInitDialog())
        return -1;
    return pelx::afx::RunModal(*GetDialog());
}

bool CDialog::Create(QWidget* parent) {
    // The flags are passed along because setParent() with a parent alone drops the window type,
    // which would embed the dialog in the parent as a plain child.
    if (parent)
        GetWidget()->setParent(parent, GetWidget()->windowFlags());
    ensureBuilt();
    if (!OnInitDialog())
        return false;
    GetWidget()->show();
    return true;
}

void CDialog::EndDialog(int result) {
    // The cast holds because the constructor attached a DialogWidget.
    auto* d = static_cast<DialogWidget*>(GetDialog());
    d->setResult(result);
    d->finish(result);
}

namespace {
QWidget* item(const CDialog* d, int id) {
    return d->GetDlgItem(id);
}
}  // namespace

// The first matching type decides. A combo box that is not editable only changes if one of its
// items has this text, and a spin box takes 0 for text that is not a number, then keeps it within
// its range. Other widgets get it as window title.
void CDialog::SetDlgItemText(int id, const std::string& text) {
    const QString t = QString::fromStdString(text);
    QWidget* w = item(this, id);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(t);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setPlainText(t);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(t);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(t);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        c->setCurrentText(t);
    else if (auto* s = qobject_cast<QSpinBox*>(w))
        s->setValue(t.toInt());
    else if (w)
        w->setWindowTitle(t);
}

std::string CDialog::GetDlgItemText(int id) const {
    QWidget* w = item(this, id);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text().toStdString();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        return p->toPlainText().toStdString();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text().toStdString();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text().toStdString();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText().toStdString();
    if (auto* s = qobject_cast<QSpinBox*>(w))
        return std::to_string(s->value());
    return {};
}

void CDialog::SetDlgItemInt(int id, int value) {
    SetDlgItemText(id, std::to_string(value));
}

// Spaces around the number are allowed, so " 42 " gives 42, while "12a" fails and gives 0. Pass ok
// to tell a failure from a real 0.
int CDialog::GetDlgItemInt(int id, bool* ok) const {
    bool good = false;
    const int v = QString::fromStdString(GetDlgItemText(id)).trimmed().toInt(&good);
    if (ok)
        *ok = good;
    return good ? v : 0;
}

// The states are 0 for off, 1 for on and 2 for partly checked. Only a check box can show 2; other
// buttons treat it as on. They are made checkable first, because setChecked() has no effect on a
// button that is not.
void CDialog::CheckDlgButton(int id, int check) {
    if (auto* c = qobject_cast<QCheckBox*>(item(this, id))) {
        if (check == 2)
            c->setTristate(true);
        c->setCheckState(check == 2 ? Qt::PartiallyChecked : check ? Qt::Checked : Qt::Unchecked);
    } else if (auto* b = qobject_cast<QAbstractButton*>(item(this, id))) {
        b->setCheckable(true);
        b->setChecked(check != 0);
    }
}

int CDialog::IsDlgButtonChecked(int id) const {
    if (auto* c = qobject_cast<QCheckBox*>(item(this, id)))
        return c->checkState() == Qt::PartiallyChecked ? 2 : c->isChecked() ? 1 : 0;
    if (auto* b = qobject_cast<QAbstractButton*>(item(this, id)))
        return b->isChecked() ? 1 : 0;
    return 0;
}

void CDialog::EnableDlgItem(int id, bool enable) {
    if (QWidget* w = item(this, id))
        w->setEnabled(enable);
}

void CDialog::ShowDlgItem(int id, bool show) {
    if (QWidget* w = item(this, id))
        w->setVisible(show);
}

// Gives the index of the new last entry, so adding to a combo box with two items returns 2. Other
// widgets give -1.
int CDialog::AddString(int id, const std::string& text) {
    const QString t = QString::fromStdString(text);
    if (auto* c = qobject_cast<QComboBox*>(item(this, id))) {
        c->addItem(t);
        return c->count() - 1;
    }
    if (auto* l = qobject_cast<QListWidget*>(item(this, id))) {
        l->addItem(t);
        return l->count() - 1;
    }
    return -1;
}

// -1 means either that nothing is selected or that the id is no combo box or list.
int CDialog::GetCurSel(int id) const {
    if (auto* c = qobject_cast<QComboBox*>(item(this, id)))
        return c->currentIndex();
    if (auto* l = qobject_cast<QListWidget*>(item(this, id)))
        return l->currentRow();
    return -1;
}

// An index of -1 clears the selection.
void CDialog::SetCurSel(int id, int index) {
    if (auto* c = qobject_cast<QComboBox*>(item(this, id)))
        c->setCurrentIndex(index);
    else if (auto* l = qobject_cast<QListWidget*>(item(this, id)))
        l->setCurrentRow(index);
}

int CDialog::GetCount(int id) const {
    if (auto* c = qobject_cast<QComboBox*>(item(this, id)))
        return c->count();
    if (auto* l = qobject_cast<QListWidget*>(item(this, id)))
        return l->count();
    return 0;
}

std::string CDialog::GetItemText(int id, int index) const {
    if (auto* c = qobject_cast<QComboBox*>(item(this, id)))
        return c->itemText(index).toStdString();
    // item() is null for an index out of range, so it is checked first. The combo box gives an
    // empty text by itself in that case.
    if (auto* l = qobject_cast<QListWidget*>(item(this, id)))
        return l->item(index) ? l->item(index)->text().toStdString() : std::string();
    return {};
}

void CDialog::ResetContent(int id) {
    if (auto* c = qobject_cast<QComboBox*>(item(this, id)))
        c->clear();
    else if (auto* l = qobject_cast<QListWidget*>(item(this, id)))
        l->clear();
}
