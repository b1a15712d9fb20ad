/*
 * Runs the small modal dialogs that collect parameters for the image effects. A caller fills the
 * public members, OnCreateControls builds the Qt widgets and registers them under control numbers,
 * OnInitDialog copies the members into them, and OnOK checks the input and writes it back before
 * EndDialog(1). That order matters, because OnInitDialog uses slider pointers that
 * OnCreateControls sets. Edits and sliders are kept in step by signal connections, with signals
 * blocked wherever one side is set by code. Texts come from the resource module or a built-in
 * English fallback, and several of them hold a list of items divided by "|".
 */
#include "valuedialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>

#include "pelmsg03.h"
#include "pelx/afx/app.h"

namespace pelx::viewer::effects {
namespace {

// A text of the resource module, or the built-in English one.
std::string text(const CVantleDialog& d, UINT id, const char* fallback) {
    std::string s = d.LoadString(id);
    return s.empty() ? std::string(fallback) : s;
}

// The pattern may come from the resource module, so its conversions must match the arguments
// passed here: two ints for the whole number message, two doubles for the decimal one. A result
// beyond 511 characters is cut off but still terminated.
std::string format(const std::string& pattern, auto... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, pattern.c_str(), args...);
    return buf;
}

// Shows the message first and moves the focus afterwards, with the whole text selected so that the
// next key typed replaces the refused value. If the control is not a QLineEdit the cast gives null
// and the focus stays where it is.
void rangeMessage(CDialog& d, const std::string& message, int editId) {
    CWinApp* app = AfxGetApp();
    const std::string caption = app ? app->m_pszAppName : std::string();
    ::MessageBox(d.GetSafeHwnd(), message.c_str(), caption.empty() ? nullptr : caption.c_str(),
                 MB_OK | MB_ICONEXCLAMATION);
    if (auto* edit = qobject_cast<QLineEdit*>(d.GetDlgItem(editId))) {
        edit->setFocus();
        edit->selectAll();
    }
}

void showIntRange(CVantleDialog& d, int low, int high, int editId) {
    rangeMessage(
        d,
        format(text(d, IDS_RANGE_INT, "Please enter a whole number between %d and %d."), low, high),
        editId);
}

// A whole number (optional sign, digits, surrounding blanks) or nothing.
bool parseInt(const std::string& s, int& out) {
    bool ok = false;
    // toInt fails on empty text, on "12.5" and on numbers too large for an int, so all of these
    // are reported the same way and out keeps its old value.
    const int v = QString::fromStdString(s).trimmed().toInt(&ok);
    if (ok)
        out = v;
    return ok;
}

bool parseFloat(const std::string& s, float& out) {
    bool ok = false;
    const double v = QString::fromStdString(s).trimmed().toDouble(&ok);
    if (ok && std::isfinite(v)) {
        out = float(v);
        return true;
    }
    return false;
}

// The width grows by 4 units for each character plus 8 for the frame: 5 characters give DuX(28), 6
// give DuX(32).
QLineEdit* numberEdit(CDialog& d, QWidget* parent, int id, int chars) {
    auto* edit = d.Add(new QLineEdit(parent), id);
    edit->setFixedWidth(d.DuX(4 * chars + 8));
    return edit;
}

QSlider* slider(CDialog& d, QWidget* parent, int id) {
    auto* s = d.Add(new QSlider(Qt::Horizontal, parent), id);
    s->setMinimumWidth(d.DuX(120));
    return s;
}

// The buddy receives the focus when the mnemonic marked by "&" in the label is pressed. It has to
// exist already, which is why the callers create the edit, combo or list before its label.
QLabel* label(CDialog& d, QWidget* parent, int id, const std::string& t, QWidget* buddy) {
    auto* l = d.Add(new QLabel(QString::fromStdString(t), parent), id);
    l->setBuddy(buddy);
    return l;
}

// The numbers 1 and 2 are the values of IDOK and IDCANCEL. The box's own accepted and rejected
// signals are not connected here.
void addButtons(CDialog& d, QWidget* dialog, QBoxLayout* layout) {
    auto* box = new QDialogButtonBox(dialog);
    d.Add(box->addButton(QDialogButtonBox::Ok), 1);
    d.Add(box->addButton(QDialogButtonBox::Cancel), 2);
    layout->addWidget(box);
}

// Edit and slider in step: the slider writes its value; a typed number
// within the slider's range moves the slider, other text waits for OK.
void linkInt(QLineEdit* edit, QSlider* s) {
    // The edit is the context object of this connection, so Qt drops the connection when the edit
    // is destroyed and the captured pointer is not used after that.
    QObject::connect(s, &QSlider::valueChanged, edit, [edit](int v) {
        const QSignalBlocker quiet(edit);
        edit->setText(QString::number(v));
    });
    // textEdited is raised by the user's typing but not by setText, so text written by the slider
    // does not come back through here.
    QObject::connect(edit, &QLineEdit::textEdited, s, [s](const QString& t) {
        bool ok = false;
        const int v = t.trimmed().toInt(&ok);
        if (ok && v >= s->minimum() && v <= s->maximum()) {
            // Without the blocker the slider's valueChanged would rewrite the text during typing:
            // "05" would turn into "5" under the cursor.
            const QSignalBlocker quiet(s);
            s->setValue(v);
        }
    });
}

}  // namespace

// Empty items between two bars are kept, so later items keep their index: "a||b" gives "a", "" and
// "b". A closing bar moves start to the end of the string and adds nothing, and an empty string
// gives an empty vector.
std::vector<std::string> SplitItems(const std::string& items) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < items.size()) {
        const std::size_t bar = items.find('|', start);
        if (bar == std::string::npos) {
            out.push_back(items.substr(start));
            break;
        }
        out.push_back(items.substr(start, bar - start));
        start = bar + 1;
    }
    return out;
}

// --- CValueDialog ------------------------------------------------------------

CValueDialog::CValueDialog(QWidget* parent) : CVantleDialog(IDD_VALUE, parent) {}

void CValueDialog::OnCreateControls(QWidget* dialog) {
    auto* layout = new QVBoxLayout(dialog);
    auto* grid = new QGridLayout;
    auto* edit = numberEdit(*this, dialog, IDC_VALUE_EDIT, 5);
    slider_ = slider(*this, dialog, IDC_VALUE_SLIDER);
    grid->addWidget(label(*this, dialog, IDC_VALUE_LABEL, m_strLabel, edit), 0, 0);
    grid->addWidget(edit, 0, 1);
    grid->addWidget(slider_, 0, 2);
    auto* combo = Add(new QComboBox(dialog), IDC_CHOICE_COMBO);
    grid->addWidget(label(*this, dialog, IDC_SECOND_LABEL, m_strListLabel, combo), 1, 0);
    grid->addWidget(combo, 1, 1, 1, 2);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    layout->addStretch(1);
    addButtons(*this, dialog, layout);
    // The link is live from here on, before the range and value are known, so OnInitDialog has to
    // block the slider's signals while it sets them.
    linkInt(edit, slider_);
}

bool CValueDialog::OnInitDialog() {
    GetDialog()->setWindowTitle(QString::fromStdString(m_strTitle));
    // A reversed range collapses to its minimum: 10 to 5 becomes 10 to 10, and only 10 is then
    // accepted.
    if (m_nMax < m_nMin)
        m_nMax = m_nMin;
    {
        // setRange and setValue would otherwise raise valueChanged and write the edit. The slider
        // clamps its value to the range while the edit is given m_nValue itself: with 150 in a
        // range of 0 to 100 the slider stands at 100, and OK refuses 150 until it is changed.
        const QSignalBlocker quiet(slider_);
        slider_->setRange(m_nMin, m_nMax);
        slider_->setSingleStep(m_nLineStep);
        slider_->setPageStep(m_nPageStep);
        slider_->setValue(m_nValue);
    }
    SetDlgItemInt(IDC_VALUE_EDIT, m_nValue);
    ResetContent(IDC_CHOICE_COMBO);
    for (const std::string& item : SplitItems(m_strItems))
        AddString(IDC_CHOICE_COMBO, item);
    SetCurSel(IDC_CHOICE_COMBO, m_nChoice);
    // The list is filled even when it is hidden. OnOK reads it only if m_bShowList is set, so
    // m_nChoice otherwise keeps the caller's value.
    ShowDlgItem(IDC_CHOICE_COMBO, m_bShowList);
    ShowDlgItem(IDC_SECOND_LABEL, m_bShowList);
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_VALUE_EDIT))) {
        edit->setFocus();
        edit->selectAll();
    }
    return true;
}

// The edit's text decides, not the slider, since text outside the range never moved the slider.
// The members are written only after the check, so a refused value leaves them as they were.
void CValueDialog::OnOK() {
    int v = 0;
    if (!parseInt(GetDlgItemText(IDC_VALUE_EDIT), v) || v < m_nMin || v > m_nMax) {
        showIntRange(*this, m_nMin, m_nMax, IDC_VALUE_EDIT);
        return;
    }
    m_nValue = v;
    if (m_bShowList)
        m_nChoice = GetCurSel(IDC_CHOICE_COMBO);
    EndDialog(1);
}

// --- CFloatValueDialog -------------------------------------------------------

CFloatValueDialog::CFloatValueDialog(QWidget* parent) : CVantleDialog(IDD_FLOAT_VALUE, parent) {}

int TruncHundredths(double value) {
    const double p = value * 100.0;
    return int(std::trunc(p + std::copysign(1e-3, p)));
}

int CFloatValueDialog::position(float value) const {
    // Truncated, but a decimal such as 0.01 (0.00999... as a float) still
    // lands on its own position.
    const double p = double(value) * double(m_fScale);
    return int(std::trunc(p + std::copysign(1e-3, p)));
}

void CFloatValueDialog::OnCreateControls(QWidget* dialog) {
    auto* layout = new QVBoxLayout(dialog);
    auto* grid = new QGridLayout;
    auto* edit = numberEdit(*this, dialog, IDC_VALUE_EDIT, 6);
    slider_ = slider(*this, dialog, IDC_VALUE_SLIDER);
    grid->addWidget(label(*this, dialog, IDC_VALUE_LABEL, m_strLabel, edit), 0, 0);
    grid->addWidget(edit, 0, 1);
    grid->addWidget(slider_, 0, 2);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    auto* check = Add(new QCheckBox(QString::fromStdString(m_strCheckLabel), dialog), IDC_CHECK);
    layout->addWidget(check);
    layout->addStretch(1);
    addButtons(*this, dialog, layout);
    // This is the reverse of position(): at a scale of 100, position 1234 is written as "12.34".
    // m_fScale must not be zero.
    QObject::connect(slider_, &QSlider::valueChanged, edit, [this, edit](int pos) {
        const QSignalBlocker quiet(edit);
        edit->setText(QString::asprintf("%.2f", double(pos) / double(m_fScale)));
    });
    QObject::connect(edit, &QLineEdit::textEdited, slider_, [this](const QString& t) {
        float v = 0;
        // The limits are read through this at the time of typing, so the range that OnInitDialog
        // settles applies although the connection is made earlier. With the slider blocked, a
        // typed "1.5" is not rewritten to "1.50".
        if (parseFloat(t.toStdString(), v) && v >= m_fMin && v <= m_fMax) {
            const QSignalBlocker quiet(slider_);
            slider_->setValue(position(v));
        }
    });
}

bool CFloatValueDialog::OnInitDialog() {
    GetDialog()->setWindowTitle(QString::fromStdString(m_strTitle));
    if (m_fMax < m_fMin)
        m_fMax = m_fMin;
    {
        const QSignalBlocker quiet(slider_);
        slider_->setRange(position(m_fMin), position(m_fMax));
        // A step finer than one position would truncate to 0 and leave the slider stuck: 0.001 at
        // a scale of 100 gives position 0, so 1 is used.
        slider_->setSingleStep(std::max(1, position(m_fLineStep)));
        slider_->setPageStep(std::max(1, position(m_fPageStep)));
        slider_->setValue(position(m_fValue));
    }
    // OnOK reads this text back, so a value accepted without editing comes out rounded to two
    // decimals: 1.237 returns as 1.24.
    SetDlgItemText(IDC_VALUE_EDIT, format(std::string("%.2f"), double(m_fValue)));
    CheckDlgButton(IDC_CHECK, m_bCheck ? 1 : 0);
    ShowDlgItem(IDC_CHECK, m_bShowCheck);
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_VALUE_EDIT))) {
        edit->setFocus();
        edit->selectAll();
    }
    return true;
}

void CFloatValueDialog::OnOK() {
    float v = 0;
    // The value's own range (a wide -360..360 let values through that the
    // operations cannot take, such as a shear of 90 degrees).
    if (!parseFloat(GetDlgItemText(IDC_VALUE_EDIT), v) || v < m_fMin || v > m_fMax) {
        rangeMessage(
            *this,
            format(text(*this, IDS_RANGE_FLOAT, "Please enter a number between %.2f and %.2f."),
                   double(m_fMin), double(m_fMax)),
            IDC_VALUE_EDIT);
        return;
    }
    m_fValue = v;
    // A hidden check box is not read, so m_bCheck keeps what the caller set.
    if (m_bShowCheck)
        m_bCheck = IsDlgButtonChecked(IDC_CHECK) != 0;
    EndDialog(1);
}

// --- CRangeDialog ------------------------------------------------------------

CRangeDialog::CRangeDialog(QWidget* parent) : CVantleDialog(IDD_RANGE, parent) {}

void CRangeDialog::OnCreateControls(QWidget* dialog) {
    auto* layout = new QVBoxLayout(dialog);
    auto* grid = new QGridLayout;
    auto* lowEdit = numberEdit(*this, dialog, IDC_VALUE_EDIT, 5);
    low_ = slider(*this, dialog, IDC_VALUE_SLIDER);
    auto* highEdit = numberEdit(*this, dialog, IDC_HIGH_EDIT, 5);
    high_ = slider(*this, dialog, IDC_HIGH_SLIDER);
    grid->addWidget(label(*this, dialog, IDC_VALUE_LABEL, m_strLowLabel, lowEdit), 0, 0);
    grid->addWidget(lowEdit, 0, 1);
    grid->addWidget(low_, 0, 2);
    grid->addWidget(label(*this, dialog, IDC_SECOND_LABEL, m_strHighLabel, highEdit), 1, 0);
    grid->addWidget(highEdit, 1, 1);
    grid->addWidget(high_, 1, 2);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    layout->addStretch(1);
    addButtons(*this, dialog, layout);
    // Each edit is linked to its own slider only; moving one row does not affect the other.
    linkInt(lowEdit, low_);
    linkInt(highEdit, high_);
}

bool CRangeDialog::OnInitDialog() {
    GetDialog()->setWindowTitle(QString::fromStdString(m_strTitle));
    if (m_nMax < m_nMin)
        m_nMax = m_nMin;
    // Both rows go through the same steps with the common range. The tuples hold copies of the
    // pointers and values, and the blocker is released at the end of each pass, before the next
    // slider is handled.
    for (auto [s, v, id] :
         {std::tuple{low_, m_nLow, IDC_VALUE_EDIT}, std::tuple{high_, m_nHigh, IDC_HIGH_EDIT}}) {
        const QSignalBlocker quiet(s);
        s->setRange(m_nMin, m_nMax);
        s->setSingleStep(m_nLineStep);
        s->setPageStep(m_nPageStep);
        s->setValue(v);
        SetDlgItemInt(id, v);
    }
    return true;
}

// Both texts are checked before either member is written, so a refused high value leaves m_nLow
// unchanged too. The low value is checked first, and the message returns the focus to the field
// that failed.
void CRangeDialog::OnOK() {
    int low = 0, high = 0;
    if (!parseInt(GetDlgItemText(IDC_VALUE_EDIT), low) || low < m_nMin || low > m_nMax) {
        showIntRange(*this, m_nMin, m_nMax, IDC_VALUE_EDIT);
        return;
    }
    if (!parseInt(GetDlgItemText(IDC_HIGH_EDIT), high) || high < m_nMin || high > m_nMax) {
        showIntRange(*this, m_nMin, m_nMax, IDC_HIGH_EDIT);
        return;
    }
    m_nLow = low;
    m_nHigh = high;
    EndDialog(1);
}

// --- CListChoiceDialog -------------------------------------------------------

CListChoiceDialog::CListChoiceDialog(QWidget* parent) : CVantleDialog(IDD_LIST_CHOICE, parent) {}

void CListChoiceDialog::OnCreateControls(QWidget* dialog) {
    auto* layout = new QVBoxLayout(dialog);
    auto* list = Add(new QListWidget(dialog), IDC_CHOICE_LIST);
    list->setMinimumSize(DuX(120), DuY(60));
    layout->addWidget(label(*this, dialog, IDC_VALUE_LABEL, m_strLabel, list));
    layout->addWidget(list, 1);
    addButtons(*this, dialog, layout);
    // A double click goes through OnOK and so through its test for an empty selection. The dialog
    // widget is the context object, which ends the connection when it is destroyed.
    QObject::connect(list, &QListWidget::itemDoubleClicked, dialog, [this] { OnOK(); });
}

bool CListChoiceDialog::OnInitDialog() {
    GetDialog()->setWindowTitle(QString::fromStdString(m_strTitle));
    ResetContent(IDC_CHOICE_LIST);
    for (const std::string& item : SplitItems(m_strItems))
        AddString(IDC_CHOICE_LIST, item);
    SetCurSel(IDC_CHOICE_LIST, m_nChoice);
    return true;
}

void CListChoiceDialog::OnOK() {
    const int chosen = GetCurSel(IDC_CHOICE_LIST);
    if (chosen < 0)
        return;  // nothing chosen yet
    m_nChoice = chosen;
    EndDialog(1);
}

// --- CColorDepthDialog -------------------------------------------------------

namespace {
// These two arrays are read with the same index, which is also the index of the item in
// IDS_DEPTH_CHOICES. A further depth needs an entry in both, a text item, and a change to the
// loops that count to 6.
constexpr int kDepths[] = {1, 4, 8, 16, 24, 32};
constexpr int kDepthIds[] = {IDC_DEPTH_1,  IDC_DEPTH_4,  IDC_DEPTH_8,
                             IDC_DEPTH_16, IDC_DEPTH_24, IDC_DEPTH_32};
}  // namespace

CColorDepthDialog::CColorDepthDialog(QWidget* parent) : CVantleDialog(IDD_COLOR_DEPTH, parent) {}

// Diffusion is tested first and wins over none; ordered dither is what remains when both are
// false. With 8 bits, diffusion gives 0x10001, ordered 0x70001 and none 1, while 24 bits gives 4
// whatever the buttons say.
uint32_t CColorDepthDialog::ColorDepthFlags(int bitsPerPixel, bool none, bool diffusion) {
    if (bitsPerPixel > 8)
        return 4;
    uint32_t flags = 1;
    if (diffusion)
        flags |= 0x10000;
    else if (!none)
        flags |= 0x70000;
    return flags;
}

void CColorDepthDialog::OnCreateControls(QWidget* dialog) {
    auto* layout = new QHBoxLayout(dialog);
    auto* depths = new QGroupBox(
        QString::fromStdString(text(*this, IDS_DEPTH_GROUP, "Bits per pixel")), dialog);
    auto* depthLayout = new QVBoxLayout(depths);
    // In the fallback, "1&6 bits" puts its mnemonic on the 6 because the first item already uses
    // 1. A resource text with fewer than six items leaves the remaining buttons without a caption.
    const auto names = SplitItems(text(*this, IDS_DEPTH_CHOICES,
                                       "&1 bit (black and white)|&4 bits (16 colours)|"
                                       "&8 bits (256 colours)|1&6 bits (65,536 colours)|"
                                       "&24 bits (true colour)|&32 bits (true colour)|"));
    auto* group = new QButtonGroup(dialog);
    for (int i = 0; i < 6; ++i) {
        auto* b = Add(
            new QRadioButton(QString::fromStdString(i < int(names.size()) ? names[i] : ""), depths),
            kDepthIds[i]);
        group->addButton(b);
        depthLayout->addWidget(b);
        // toggled is raised by the button going off as well as by the one coming on, so
        // updateDither ignores the signal's argument and looks at the buttons afresh.
        QObject::connect(b, &QRadioButton::toggled, dialog, [this] { updateDither(); });
    }
    const auto dither =
        SplitItems(text(*this, IDS_DITHER_TEXTS, "Dithering|&None|&Error diffusion|&Ordered|"));
    // Item 0 is the group's title and items 1 to 3 are the buttons; an absent item gives an empty
    // caption instead of a read past the end.
    auto at = [&](std::size_t i) {
        return QString::fromStdString(i < dither.size() ? dither[i] : "");
    };
    auto* ditherBox = Add(new QGroupBox(at(0), dialog), IDC_DITHER_GROUP);
    auto* ditherLayout = new QVBoxLayout(ditherBox);
    // A group of its own keeps the dither choice exclusive among its three buttons and independent
    // of the depth choice.
    auto* ditherGroup = new QButtonGroup(dialog);
    for (auto [id, i] : {std::pair{IDC_DITHER_NONE, 1}, std::pair{IDC_DITHER_DIFFUSION, 2},
                         std::pair{IDC_DITHER_ORDERED, 3}}) {
        auto* b = Add(new QRadioButton(at(std::size_t(i)), ditherBox), id);
        ditherGroup->addButton(b);
        ditherLayout->addWidget(b);
    }
    ditherLayout->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addWidget(depths);
    auto* right = new QVBoxLayout;
    right->addWidget(ditherBox, 1);
    layout->addLayout(left);
    layout->addLayout(right, 1);
    // The buttons stand in a column here, so addButtons is not used, but they need the same
    // numbers 1 and 2.
    auto* buttons = new QDialogButtonBox(Qt::Vertical, dialog);
    Add(buttons->addButton(QDialogButtonBox::Ok), 1);
    Add(buttons->addButton(QDialogButtonBox::Cancel), 2);
    layout->addWidget(buttons);
}

bool CColorDepthDialog::OnInitDialog() {
    GetDialog()->setWindowTitle(
        QString::fromStdString(text(*this, IDS_DEPTH_TITLE, "Color Depth")));
    int chosen = 4;  // 24 bits when the page's depth is none of the six
    for (int i = 0; i < 6; ++i)
        if (kDepths[i] == m_nBitsPerPixel)
            chosen = i;
    CheckDlgButton(kDepthIds[chosen], 1);
    CheckDlgButton(IDC_DITHER_DIFFUSION, 1);
    // Comes after the depth is checked, because updateDither reads the depth buttons to decide
    // what to enable.
    updateDither();
    return true;
}

// With no depth button checked, bpp stays 24 and the dither controls are disabled. The limit must
// agree with ColorDepthFlags: 8 bits enables them, 16 does not.
void CColorDepthDialog::updateDither() {
    int bpp = 24;
    for (int i = 0; i < 6; ++i)
        if (IsDlgButtonChecked(kDepthIds[i]))
            bpp = kDepths[i];
    const bool low = bpp < 9;
    for (int id : {IDC_DITHER_GROUP, IDC_DITHER_NONE, IDC_DITHER_DIFFUSION, IDC_DITHER_ORDERED})
        EnableDlgItem(id, low);
}

void CColorDepthDialog::OnOK() {
    for (int i = 0; i < 6; ++i)
        if (IsDlgButtonChecked(kDepthIds[i]))
            m_nBitsPerPixel = kDepths[i];
    // The depth must be stored before this call, which takes it as an argument. A dither button
    // can still be checked while disabled; this has no effect, as ColorDepthFlags ignores both
    // above 8 bits.
    m_nFlags = ColorDepthFlags(m_nBitsPerPixel, IsDlgButtonChecked(IDC_DITHER_NONE) != 0,
                               IsDlgButtonChecked(IDC_DITHER_DIFFUSION) != 0);
    EndDialog(1);
}

// --- CImageChoiceDialog ------------------------------------------------------

CImageChoiceDialog::CImageChoiceDialog(QWidget* parent) : CVantleDialog(IDD_IMAGE_CHOICE, parent) {}

void CImageChoiceDialog::OnCreateControls(QWidget* dialog) {
    const auto texts = SplitItems(
        text(*this, IDS_IMAGE_CHOICE, "Combine|&Picture:|&Mix with the page (else put it over)|"));
    auto at = [&](std::size_t i) {
        return QString::fromStdString(i < texts.size() ? texts[i] : "");
    };
    // The title is item 0 of the same resource text as the label and check box, so it is set here,
    // where the text is split, and not in OnInitDialog.
    dialog->setWindowTitle(at(0));
    auto* layout = new QVBoxLayout(dialog);
    auto* combo = Add(new QComboBox(dialog), IDC_CHOICE_COMBO);
    combo->setMinimumWidth(DuX(140));
    auto* l = new QLabel(at(1), dialog);
    l->setBuddy(combo);
    layout->addWidget(l);
    layout->addWidget(combo);
    layout->addWidget(Add(new QCheckBox(at(2), dialog), IDC_IMAGE_CHECK));
    layout->addStretch(1);
    addButtons(*this, dialog, layout);
}

bool CImageChoiceDialog::OnInitDialog() {
    ResetContent(IDC_CHOICE_COMBO);
    for (const std::string& t : m_titles)
        AddString(IDC_CHOICE_COMBO, t);
    // The first title is selected whatever m_nChoice holds; that member is only written, by OnOK.
    SetCurSel(IDC_CHOICE_COMBO, 0);
    CheckDlgButton(IDC_IMAGE_CHECK, m_bCheck ? 1 : 0);
    return true;
}

void CImageChoiceDialog::OnOK() {
    // A negative index means that nothing is selected; the dialog then stays open and neither
    // member changes.
    const int chosen = GetCurSel(IDC_CHOICE_COMBO);
    if (chosen < 0)
        return;
    m_nChoice = chosen;
    m_bCheck = IsDlgButtonChecked(IDC_IMAGE_CHECK) != 0;
    EndDialog(1);
}

}  // namespace pelx::viewer::effects
