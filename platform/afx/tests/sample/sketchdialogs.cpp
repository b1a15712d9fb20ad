/*
 * Moves values between the document's data and the controls of one dialog and two property pages.
 * In each class OnCreateControls builds numbered controls, OnInitDialog fills them, and OnOK or
 * OnApply reads them back by the same numbers. The shape dialog edits its own copy, which the
 * caller takes over on success, while the pages write straight into the document, so their doc
 * pointer must be set before the sheet is shown.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "sketch.h"

namespace sketch {

// Controls are made in code with their numbers; widths come from dialog
// units so that they grow with the font and the screen's scale.
void CShapeDialog::OnCreateControls(QWidget* dialog) {
    auto* layout = new QVBoxLayout(dialog);
    auto* form = new QFormLayout;
    auto* kind = Add(new QComboBox(dialog), IDC_KIND);
    kind->setMinimumWidth(DuX(90));
    form->addRow(QObject::tr("&Kind:"), kind);
    form->addRow(QObject::tr("&Width:"), Add(new QLineEdit(dialog), IDC_WIDTH));
    form->addRow(QObject::tr("&Height:"), Add(new QLineEdit(dialog), IDC_HEIGHT));
    form->addRow(QString(), Add(new QCheckBox(QObject::tr("&Filled"), dialog), IDC_FILLED));
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(dialog);
    // OnShapeSize compares the result of DoModal with this 1.
    Add(buttons->addButton(QDialogButtonBox::Ok), 1);
    Add(buttons->addButton(QDialogButtonBox::Cancel), 2);
    layout->addWidget(buttons);
}

bool CShapeDialog::OnInitDialog() {
    // The strings must stand in the order of Shape::Kind (Rect 0, Ellipse 1), because the list
    // index is used as the kind here and in OnOK.
    AddString(IDC_KIND, "Rectangle");
    AddString(IDC_KIND, "Ellipse");
    SetCurSel(IDC_KIND, shape.kind);
    SetDlgItemInt(IDC_WIDTH, shape.rect.Width());
    SetDlgItemInt(IDC_HEIGHT, shape.rect.Height());
    CheckDlgButton(IDC_FILLED, shape.filled);
    return true;
}

void CShapeDialog::OnOK() {
    bool okW = false, okH = false;
    const int w = GetDlgItemInt(IDC_WIDTH, &okW), h = GetDlgItemInt(IDC_HEIGHT, &okH);
    if (!okW || !okH || w < 1 || h < 1) {
        // Focus goes to the first bad field: width 50 with height 0 picks the height, and two bad
        // values pick the width.
        GetDlgItem(okW && w >= 1 ? IDC_HEIGHT : IDC_WIDTH)->setFocus();
        return;  // stays open on the bad value
    }
    shape.kind = static_cast<Shape::Kind>(GetCurSel(IDC_KIND));
    // The top left corner stays put: left 20 and width 100 give right 120.
    shape.rect.right = shape.rect.left + w;
    shape.rect.bottom = shape.rect.top + h;
    shape.filled = IsDlgButtonChecked(IDC_FILLED) != 0;
    CDialog::OnOK();
}

void CDrawingPage::OnCreateControls(QWidget* page) {
    auto* form = new QFormLayout(page);
    auto* pen = Add(new QSpinBox(page), IDC_PEN_WIDTH);
    pen->setRange(1, 20);
    form->addRow(QObject::tr("&Pen width:"), pen);
    auto* colour = Add(new QComboBox(page), IDC_COLOUR);
    colour->setMinimumWidth(DuX(80));
    form->addRow(QObject::tr("&Colours:"), colour);
    QObject::connect(pen, &QSpinBox::valueChanged, pen, [this] { SetModified(); });
}

bool CDrawingPage::OnInitDialog() {
    AddString(IDC_COLOUR, "Sky and coral");
    AddString(IDC_COLOUR, "Grey");
    SetCurSel(IDC_COLOUR, 0);
    SetDlgItemInt(IDC_PEN_WIDTH, doc->penWidth);
    // Filling the spin box can fire valueChanged, which marks the page modified, so the mark is
    // cleared after the values are in.
    SetModified(false);
    return true;
}

bool CDrawingPage::OnApply() {
    doc->penWidth = GetDlgItemInt(IDC_PEN_WIDTH);
    return CPropertyPage::OnApply();
}

void CPagePage::OnCreateControls(QWidget* page) {
    auto* form = new QFormLayout(page);
    auto* margin = Add(new QLineEdit(page), IDC_MARGIN);
    margin->setMaximumWidth(DuX(40));
    form->addRow(QObject::tr("&Margin (pixels):"), margin);
    auto* header = Add(new QLineEdit(page), IDC_HEADER);
    header->setMinimumWidth(DuX(120));
    form->addRow(QObject::tr("Page &header:"), header);
    // textEdited fires for the user's typing but not for text set by code, so OnInitDialog needs
    // no reset here.
    QObject::connect(header, &QLineEdit::textEdited, header, [this] { SetModified(); });
    QObject::connect(margin, &QLineEdit::textEdited, margin, [this] { SetModified(); });
}

bool CPagePage::OnInitDialog() {
    SetDlgItemInt(IDC_MARGIN, doc->margin);
    SetDlgItemText(IDC_HEADER, doc->header);
    return true;
}

// Returning false refuses to leave the page: 0 and 100 pass, while 101, -1 and text that is not a
// number do not.
bool CPagePage::OnKillActive() {
    bool ok = false;
    const int m = GetDlgItemInt(IDC_MARGIN, &ok);
    return ok && m >= 0 && m <= 100;
}

// Does no range check of its own; that test is in OnKillActive.
bool CPagePage::OnApply() {
    doc->margin = GetDlgItemInt(IDC_MARGIN);
    doc->header = GetDlgItemText(IDC_HEADER);
    return CPropertyPage::OnApply();
}

}  // namespace sketch
