/*
 * Builds the Qt controls of the fax pages and carries values between them and the page models.
 * OnCreateControls makes the controls under fixed numbers and connects signals to model setters;
 * OnInitDialog then fills them from the model. While a page sets its controls from the model it
 * holds syncing_, so that the signals this raises are not taken for user edits. Entries that need
 * checking are judged in OnKillActive, which shows a message and returns false to keep the page
 * open. The receive page also looks at the forwarding page, whose current entries decide its
 * description texts.
 */
#include "pelx/fax/faxpages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "pelmfc03/edits.h"
#include "pelmsg03.h"
#include "pelx/sheets/pagepicture.h"
#include "pelx/sheets/sheetboxes.h"

namespace pelx::fax {

using sheets::loadText;

namespace {

std::string tx(UINT id, const char* fallback) {
    return loadText(id, fallback);
}

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// The picture on the left, the settings on the right.
QVBoxLayout* pageLayout(CGraphicsPage& page, QWidget* w) {
    // Constructing the row with w makes it the layout of w, and the column becomes part of the
    // row. Callers only fill the returned column. The picture size is converted from dialog units.
    auto* row = new QHBoxLayout(w);
    auto* picture = page.Add(new QFrame(w), sheets::IDC_PAGE_PICTURE);
    picture->setFixedSize(page.DuX(64), page.DuY(96));
    row->addWidget(picture, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    row->addLayout(column, 1);
    return column;
}

// Formats a string with %d / %s fields by the numbers given in order.
std::string format(const std::string& pattern, std::initializer_list<long> values) {
    // "%d is outside the limit %d." with 12 and 9 becomes "12 is outside the limit 9."
    std::string out;
    auto it = values.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A field runs from the percent sign to the first letter, so "%2d" is replaced as a whole.
        // Once the numbers are used up, the rest is copied as it stands.
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] != '%' &&
            it != values.end()) {
            size_t j = i + 1;
            while (j < pattern.size() && !std::isalpha(static_cast<unsigned char>(pattern[j])))
                ++j;
            out += std::to_string(*it++);
            i = j;
            continue;
        }
        out += pattern[i];
    }
    return out;
}

// Attaches the filter while its own type is still known, then hands it over as a CWnd for
// filterEdit to take.
template <class F>
std::unique_ptr<CWnd> attach(std::unique_ptr<F> filter, QLineEdit* edit) {
    filter->Attach(edit);
    return filter;
}

}  // namespace

// Creates the model for the page and hands it to the base class. The model gets dev as a plain
// pointer, so the device must outlive the page.
template <class M>
FaxPage<M>::FaxPage(UINT templateId, UINT help, UINT caption, FaxDevice* dev)
    : CGraphicsPage(templateId, std::make_unique<M>(dev), help) {
    m_strCaption = loadText(caption);
}

// The constructor template is defined in this file, so these lines make it available to the
// others. A page with a new model type needs its own line.
template class FaxPage<QualityModel>;
template class FaxPage<DialingModel>;
template class FaxPage<HeaderModel>;
template class FaxPage<ReceiveModel>;
template class FaxPage<AnsweringModel>;
template class FaxPage<ForwardModel>;

// ---- Quality ------------------------------------------------------------------

CQualityPage::CQualityPage(FaxDevice* dev) : FaxPage(4318, 5000, 3400, dev) {}

// Radio button 3225 + k stands for resolution index k, so names, strings and kResolutions must
// keep one order.
void CQualityPage::OnCreateControls(QWidget* w) {
    QVBoxLayout* col = pageLayout(*this, w);
    auto* res = new QGroupBox(qs(tx(3401, "Resolution")), w);
    auto* resLayout = new QVBoxLayout(res);
    const char* names[] = {"Standard (203 x 98 dpi)", "Fine (203 x 196 dpi)",
                           "Superfine (300 x 300 dpi)"};
    for (int k = 0; k < 3; ++k) {
        auto* b = Add(new QRadioButton(qs(tx(3408 + k, names[k])), res), 3225 + k);
        resLayout->addWidget(b);
        // Changing the choice toggles two buttons, one off and one on; only the one switched on
        // sets the model.
        QObject::connect(b, &QRadioButton::toggled, [this, k](bool on) {
            if (on && !syncing_)
                model().setResolutionIndex(k);
        });
    }
    col->addWidget(res);
    auto* contrast = new QGroupBox(qs(tx(3402, "Contrast")), w);
    auto* cLayout = new QHBoxLayout(contrast);
    cLayout->addWidget(new QLabel(qs(tx(3411, "Lighter")), contrast));
    auto* slider = Add(new QSlider(Qt::Horizontal, contrast), 3231);
    slider->setRange(0, 4);
    slider->setPageStep(1);
    slider->setTickPosition(QSlider::TicksBelow);
    cLayout->addWidget(slider, 1);
    cLayout->addWidget(new QLabel(qs(tx(3412, "Darker")), contrast));
    // The slider works in positions, not levels: position 3 is level 75.
    QObject::connect(slider, &QSlider::valueChanged, [this](int v) {
        if (!syncing_)
            model().setLevelIndex(v);
    });
    col->addWidget(contrast);
    auto* photo = Add(new QCheckBox(qs(tx(3413, "Photo mode (superfine, halftones)")), w), 3232);
    // clicked is raised by the user but not by setChecked, so no syncing_ test is needed. The
    // redraw is needed because photo mode changes the resolution and locks its buttons.
    QObject::connect(photo, &QCheckBox::clicked, [this](bool on) {
        model().setPhoto(on);
        ShowValue(0);
    });
    col->addWidget(photo);
    auto* ecm = Add(new QCheckBox(qs(tx(3414, "Error correction mode")), w), 3233);
    QObject::connect(ecm, &QCheckBox::toggled, [this](bool on) {
        if (!syncing_)
            model().setErrorCorrection(on);
    });
    col->addWidget(ecm);
    col->addStretch(1);
}

// The base class goes first, since ShowValue does nothing until the page is initialised.
bool CQualityPage::OnInitDialog() {
    FaxPage::OnInitDialog();
    ShowValue(0);
    return true;
}

// Ignores the index and redraws everything, because the photo setting affects the resolution
// buttons as well. Calls that come before the page is initialised have no effect.
void CQualityPage::ShowValue(size_t) {
    if (!IsInitialised())
        return;
    syncing_ = true;
    auto& m = model();
    for (int k = 0; k < 3; ++k) {
        CheckDlgButton(3225 + k, m.resolutionIndex() == k);
        EnableDlgItem(3225 + k, !m.photo());
    }
    if (auto* s = static_cast<QSlider*>(GetDlgItem(3231)))
        s->setValue(m.levelIndex());
    CheckDlgButton(3232, m.photo());
    CheckDlgButton(3233, m.errorCorrection());
    syncing_ = false;
}

// ---- Dialing ------------------------------------------------------------------

CDialingPage::CDialingPage(FaxDevice* dev) : FaxPage(4308, 5004, 3403, dev) {}

// Busy and no answer each have a check box with a label beside it for the retry count. The prefix
// edit is the only control here that the base class fills; the others are set in ShowValue.
void CDialingPage::OnCreateControls(QWidget* w) {
    QVBoxLayout* col = pageLayout(*this, w);
    auto* redial = new QGroupBox(qs(tx(3415, "Redial")), w);
    auto* grid = new QFormLayout(redial);
    auto* busy = Add(new QCheckBox(qs(tx(3416, "When the line is busy")), redial), 3162);
    auto* noAnswer = Add(new QCheckBox(qs(tx(3417, "When there is no answer")), redial), 3161);
    grid->addRow(busy, Add(new QLabel(redial), 3272));
    grid->addRow(noAnswer, Add(new QLabel(redial), 3269));
    // Either box sends the state of both, because the device keeps the two options in one value.
    for (QCheckBox* b : {busy, noAnswer})
        QObject::connect(b, &QCheckBox::clicked, [this] {
            model().setRedial(IsDlgButtonChecked(3162), IsDlgButtonChecked(3161));
            showCounts();
        });
    col->addWidget(redial);
    auto* mode = new QGroupBox(qs(tx(3418, "Dialing")), w);
    auto* mLayout = new QHBoxLayout(mode);
    auto* tone = Add(new QRadioButton(qs(tx(3419, "Tone")), mode), 3163);
    auto* pulse = Add(new QRadioButton(qs(tx(3420, "Pulse")), mode), 3164);
    mLayout->addWidget(tone);
    mLayout->addWidget(pulse);
    mLayout->addStretch(1);
    // One connection is enough: the buttons share a parent, so choosing tone switches pulse off
    // and raises this signal.
    QObject::connect(pulse, &QRadioButton::toggled, [this](bool on) {
        if (!syncing_)
            model().setPulse(on);
    });
    col->addWidget(mode);
    auto* autoRedial = Add(new QCheckBox(qs(tx(3421, "Redial automatically")), w), 3165);
    QObject::connect(autoRedial, &QCheckBox::toggled, [this](bool on) {
        if (!syncing_)
            model().setAutoRedial(on);
    });
    col->addWidget(autoRedial);
    auto* prefixRow = new QHBoxLayout;
    prefixRow->addWidget(Add(new QLabel(qs(tx(3422, "Dialing prefix:")), w), 3271));
    auto* prefix = Add(new QLineEdit(w), 3270);
    auto prefixFilter = std::make_unique<CPhoneNumberEdit>(DialingModel::kPrefixLength);
    // The access code is hidden as a password is, each character shown as
    // the first character of string 3108.
    CPhoneNumberEdit* prefixEdit = prefixFilter.get();
    // Ownership of the filter passes on here, and prefixFilter is empty afterwards. prefixEdit was
    // taken before that and still points to the filter.
    filterEdit(attach(std::move(prefixFilter), prefix));
    prefix->setMaxLength(DialingModel::kPrefixLength);
    // front() needs at least one character, so an empty string leaves the mask unset.
    if (const QString mask = qs(tx(3108, "")); !mask.isEmpty())
        prefixEdit->SetPasswordChar(mask.toUcs4().front());
    prefixRow->addWidget(prefix, 1);
    col->addLayout(prefixRow);
    col->addStretch(1);
}

// Hides what the device does not offer, the prefix together with its label. The same two questions
// decide in DialingModel::shouldWrite whether the values are written.
bool CDialingPage::OnInitDialog() {
    FaxPage::OnInitDialog();
    ShowDlgItem(3165, model().showsAutoRedial());
    ShowDlgItem(3270, model().showsPrefix());
    ShowDlgItem(3271, model().showsPrefix());
    ShowValue(0);
    return true;
}

void CDialingPage::ShowValue(size_t i) {
    if (!IsInitialised())
        return;
    // The index may lie outside the bindings, so it is tested before binding(i) is used. Only the
    // prefix goes to the base class; the rest is redrawn below whatever the index.
    if (i < Model().size() && Model().binding(i).object == DialingModel::kPrefix)
        CGraphicsPage::ShowValue(i);
    syncing_ = true;
    auto& m = model();
    CheckDlgButton(3162, m.redialBusy());
    CheckDlgButton(3161, m.redialNoAnswer());
    CheckDlgButton(3163, !m.pulse());
    CheckDlgButton(3164, m.pulse());
    CheckDlgButton(3165, m.autoRedial());
    syncing_ = false;
    showCounts();
}

// Shows the counts for information, such as "3 times", and leaves a label blank while its option
// is off. Runs after each click so that the labels follow the boxes.
void CDialingPage::showCounts() {
    const std::string pattern = tx(3091, "%d times");
    const LONG busy = model().busyCount(), none = model().noAnswerCount();
    SetDlgItemText(3272, model().redialBusy() ? format(pattern, {busy}) : std::string());
    SetDlgItemText(3269, model().redialNoAnswer() ? format(pattern, {none}) : std::string());
}

// ---- Header -------------------------------------------------------------------

CHeaderPage::CHeaderPage(FaxDevice* dev) : FaxPage(4307, 5008, 3404, dev) {}

// The two groups take different paths. Header name and fax number carry the control numbers of
// their bindings; the four cover-page fields have no binding and go to the model through setUser.
void CHeaderPage::OnCreateControls(QWidget* w) {
    QVBoxLayout* col = pageLayout(*this, w);
    auto* device = new QGroupBox(qs(tx(3423, "Sent with every fax")), w);
    auto* dForm = new QFormLayout(device);
    auto* header = Add(new QLineEdit(device), 3166);
    filterEdit(attach(std::make_unique<CFaxHeaderEdit>(HeaderModel::kHeaderLength), header));
    header->setMaxLength(HeaderModel::kHeaderLength);
    dForm->addRow(qs(tx(3424, "Header name:")), header);
    auto* number = Add(new QLineEdit(device), 3167);
    filterEdit(attach(std::make_unique<CPhoneNumberEdit>(HeaderModel::kFaxNumberLength), number));
    number->setMaxLength(HeaderModel::kFaxNumberLength);
    dForm->addRow(qs(tx(3425, "Fax number:")), number);
    col->addWidget(device);
    auto* cover = new QGroupBox(qs(tx(3426, "Cover pages")), w);
    auto* cForm = new QFormLayout(cover);
    struct Field {
        int id, length;
        UINT label;
        const char* fallback;
    };
    for (const Field& f : {Field{3168, HeaderModel::kUserNameLength, 3427, "Your name:"},
                           Field{3169, HeaderModel::kUserFaxLength, 3428, "Fax number:"},
                           Field{3170, HeaderModel::kCompanyLength, 3429, "Company:"},
                           Field{3171, HeaderModel::kVoiceLength, 3430, "Voice number:"}}) {
        auto* e = Add(new QLineEdit(cover), f.id);
        e->setMaxLength(f.length);
        // Only the two number fields get the phone number filter; name and company take free text.
        if (f.id == 3169 || f.id == 3171)
            filterEdit(
                attach(std::make_unique<CPhoneNumberEdit>(static_cast<size_t>(f.length)), e));
        cForm->addRow(qs(tx(f.label, f.fallback)), e);
        // setUser replaces the whole record, so all four fields are sent on each edit. textEdited
        // is raised by typing but not by setText, so filling the fields does not lead back here.
        QObject::connect(e, &QLineEdit::textEdited, [this] {
            model().setUser({GetDlgItemText(3168), GetDlgItemText(3169), GetDlgItemText(3170),
                             GetDlgItemText(3171)});
        });
    }
    col->addWidget(cover);
    col->addStretch(1);
}

// An index past the last binding is the sign for ShowValue to fill the cover-page fields.
bool CHeaderPage::OnInitDialog() {
    FaxPage::OnInitDialog();
    ShowValue(Model().size());
    return true;
}

void CHeaderPage::ShowValue(size_t i) {
    if (!IsInitialised())
        return;
    if (i < Model().size()) {
        CGraphicsPage::ShowValue(i);
        return;
    }
    const auto& u = model().user();
    SetDlgItemText(3168, u.name);
    SetDlgItemText(3169, u.faxNumber);
    SetDlgItemText(3170, u.company);
    SetDlgItemText(3171, u.voiceNumber);
}

// Tests what stands in the control, so a fax number that is empty or only spaces keeps the user on
// the page, with the focus in that field.
bool CHeaderPage::OnKillActive() {
    if (HeaderModel::faxNumberValid(GetDlgItemText(3167)))
        return true;
    sheets::showSheetBox(GetSafeHwnd(), 0, 3, 0, 3099, 3098, MB_OK);
    if (QWidget* e = GetDlgItem(3167))
        e->setFocus();
    return false;
}

// ---- Receive ------------------------------------------------------------------

CReceivePage::CReceivePage(FaxDevice* dev, CForwardPage* forward)
    : FaxPage(4306, 5100, 3405, dev), forward_(forward) {}

// The controls for mode, reduction, paper and polling write to the model as soon as they change.
// The two labels under the mode buttons are filled by showDescriptions alone.
void CReceivePage::OnCreateControls(QWidget* w) {
    QVBoxLayout* col = pageLayout(*this, w);
    auto* mode = new QGroupBox(qs(tx(3431, "Answer calls")), w);
    auto* mLayout = new QVBoxLayout(mode);
    auto* autoB = Add(new QRadioButton(qs(tx(3432, "Automatically (fax only)")), mode), 3153);
    auto* d1 = Add(new QLabel(mode), 3145);
    auto* manual = Add(new QRadioButton(qs(tx(3433, "Manually (shared phone line)")), mode), 3154);
    auto* d2 = Add(new QLabel(mode), 3146);
    // The two texts describe the mode chosen (or the forwarding under way).
    for (QLabel* d : {d1, d2}) {
        d->setWordWrap(true);
        // Room for two lines is kept even for a short or blank text, so the controls below do not
        // move when the mode changes.
        d->setMinimumHeight(d->fontMetrics().lineSpacing() * 2 + 2);
        d->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    mLayout->addWidget(autoB);
    mLayout->addWidget(manual);
    mLayout->addSpacing(DuY(4));
    mLayout->addWidget(d1);
    mLayout->addWidget(d2);
    // The texts are refreshed even during syncing_, since they depend on the mode and write
    // nothing to it.
    QObject::connect(manual, &QRadioButton::toggled, [this](bool on) {
        if (!syncing_)
            model().setManual(on);
        showDescriptions();
    });
    col->addWidget(mode);
    auto* reduce =
        Add(new QCheckBox(qs(tx(3434, "Reduce received faxes to fit the paper")), w), 3148);
    QObject::connect(reduce, &QCheckBox::toggled, [this](bool on) {
        if (!syncing_)
            model().setReduce(on);
    });
    col->addWidget(reduce);
    auto* paperRow = new QHBoxLayout;
    paperRow->addWidget(new QLabel(qs(tx(3435, "Paper size:")), w));
    auto* paper = Add(new QComboBox(w), 3140);
    // The order must follow kPapers: the index of an item is passed to setPaperIndex, where 2, A4,
    // becomes 26.
    paper->addItem(qs(tx(3047, "Letter")));
    paper->addItem(qs(tx(3048, "Legal")));
    paper->addItem(qs(tx(3049, "A4")));
    // Connected after the items are added, because the first item added to an empty box becomes
    // current and raises this signal. The index is -1 when nothing is selected.
    QObject::connect(paper, &QComboBox::currentIndexChanged, [this](int i) {
        if (!syncing_ && i >= 0)
            model().setPaperIndex(i);
    });
    paperRow->addWidget(paper, 1);
    col->addLayout(paperRow);
    auto* poll = Add(new QCheckBox(qs(tx(3436, "Allow other faxes to poll this device")), w), 3156);
    QObject::connect(poll, &QCheckBox::toggled, [this](bool on) {
        if (!syncing_)
            model().setPoll(on);
    });
    col->addWidget(poll);
    auto* autoReduce = Add(new QCheckBox(qs(tx(3438, "Reduce long pages automatically")), w), 3155);
    QObject::connect(autoReduce, &QCheckBox::toggled, [this](bool on) {
        if (!syncing_)
            model().setAutoReduce(on);
    });
    col->addWidget(autoReduce);
    col->addStretch(1);
}

bool CReceivePage::OnInitDialog() {
    FaxPage::OnInitDialog();
    ShowDlgItem(3155, model().showsAutoReduce());
    ShowValue(0);
    return true;
}

// The user may have changed the forwarding page meanwhile, so the texts are worked out again each
// time this page comes up.
bool CReceivePage::OnSetActive() {
    showDescriptions();
    return true;
}

void CReceivePage::ShowValue(size_t) {
    if (!IsInitialised())
        return;
    syncing_ = true;
    auto& m = model();
    CheckDlgButton(3153, !m.manual());
    CheckDlgButton(3154, m.manual());
    CheckDlgButton(3148, m.reduce());
    SetCurSel(3140, m.paperIndex());
    CheckDlgButton(3156, m.poll());
    CheckDlgButton(3155, m.autoReduce());
    syncing_ = false;
    showDescriptions();
}

// Chooses between the forwarding text with its number and the two texts of the answering mode.
// forward_ is null on a device that cannot forward, and then only the mode counts.
void CReceivePage::showDescriptions() {
    if (!IsInitialised())
        return;
    const ForwardModel* fwd = nullptr;
    if (forward_) {
        // Takes over what is now in the forwarding controls, so entries not yet applied count too.
        // Before that page is initialised its controls hold nothing to take, and the model keeps
        // what was read.
        if (forward_->IsInitialised())
            forward_->takeControls();
        fwd = &forward_->model();
    }
    // Uses the forwarding model's own clock when there is one, so this test and the one in
    // CForwardPage::OnKillActive go by the same time.
    const time_t now = fwd ? fwd->clock() : std::time(nullptr);
    const bool active = fwd && fwd->active(now, forward_->IsInitialised());
    if (active) {
        SetDlgItemText(3145, tx(3054, "Received faxes are forwarded to:"));
        SetDlgItemText(3146, fwd->forwardNumber());
        return;
    }
    const bool manual = model().manual();
    SetDlgItemText(3145, manual ? tx(3052, "") : tx(3050, "The device answers every call."));
    SetDlgItemText(3146, manual ? tx(3053, "Start a fax from the device when you hear fax tones.")
                                : tx(3051, ""));
}

// ---- Answering ----------------------------------------------------------------

CAnsweringPage::CAnsweringPage(FaxDevice* dev) : FaxPage(4309, 5104, 3407, dev) {}

// Both radio buttons have w as parent, so Qt keeps them exclusive although the group box is placed
// between them.
void CAnsweringPage::OnCreateControls(QWidget* w) {
    QVBoxLayout* col = pageLayout(*this, w);
    auto* autoB = Add(new QRadioButton(qs(tx(3439, "Answer automatically")), w), 3235);
    auto* off = Add(new QRadioButton(qs(tx(3440, "Do not answer")), w), 3236);
    col->addWidget(autoB);
    auto* box = new QGroupBox(w);
    auto* form = new QFormLayout(box);
    auto* rings = Add(new QSpinBox(box), 3160);
    rings->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    rings->setMaximumWidth(DuX(40));
    // The line edit inside the spin box is registered too, under the control number of the ring
    // count binding; the spin box itself has 3160. Both are enabled and disabled together.
    Add(rings->findChild<QLineEdit*>(), 3239);
    form->addRow(Add(new QLabel(qs(tx(3441, "Rings before answering:")), box), 3237), rings);
    auto* pattern = Add(new QComboBox(box), 3241);
    // Same order as kRingPatterns: item 4, double and triple, becomes 6.
    const char* names[] = {"All rings", "Single", "Double", "Triple", "Double and triple"};
    for (int k = 0; k < 5; ++k)
        pattern->addItem(qs(tx(3055 + k, names[k])));
    // The hint on ring patterns (distinctive ringing of the telephone line).
    auto* hint = Add(new QToolButton(box), 3323);
    hint->setIcon(w->style()->standardIcon(QStyle::SP_MessageBoxInformation));
    hint->setAutoRaise(true);
    hint->setToolTip(qs(tx(3447, "About ring patterns")));
    auto* patternRow = new QHBoxLayout;
    patternRow->addWidget(pattern, 1);
    patternRow->addWidget(hint);
    form->addRow(Add(new QLabel(qs(tx(3444, "Ring pattern:")), box), 3240), patternRow);
    QObject::connect(hint, &QToolButton::clicked, hint, [this] { ShowRingPatternHint(); });
    col->addWidget(box);
    col->addWidget(off);
    // Enabling the ring controls lies outside the syncing_ test, since it must follow the button
    // however it was changed.
    QObject::connect(autoB, &QRadioButton::toggled, [this](bool on) {
        if (!syncing_)
            model().setAutoAnswer(on);
        for (int id : {3237, 3239, 3240, 3241, 3160})
            EnableDlgItem(id, on);
    });
    QObject::connect(pattern, &QComboBox::currentIndexChanged, [this](int i) {
        if (!syncing_ && i >= 0)
            model().setPatternIndex(i);
    });
    col->addStretch(1);
}

int CAnsweringPage::ShowRingPatternHint() {
    return DidYouKnowDialog(pelx::sheets::resourceModule(), kRingPatternHint, GetSafeHwnd(), 1,
                            "FaxAnswerRingPattern", nullptr);
}

bool CAnsweringPage::OnInitDialog() {
    FaxPage::OnInitDialog();
    ShowValue(0);
    return true;
}

// The ring count has no signal connected to the model; it is taken over only in OnKillActive. A
// redraw therefore replaces a count that was typed but not yet accepted.
void CAnsweringPage::ShowValue(size_t) {
    if (!IsInitialised())
        return;
    syncing_ = true;
    auto& m = model();
    CheckDlgButton(3235, m.autoAnswer());
    CheckDlgButton(3236, !m.autoAnswer());
    for (int id : {3237, 3239, 3240, 3241, 3160})
        EnableDlgItem(id, m.autoAnswer());
    if (auto* s = static_cast<QSpinBox*>(GetDlgItem(3160))) {
        // The edit holds two digits; the limits are checked when leaving.
        s->setRange(0, 99);
        s->setValue(m.rings());
    }
    SetCurSel(3241, m.patternIndex());
    syncing_ = false;
}

// With limits 1 and 9, a typed 12 brings up the message, the box is set to 9 and the page stays.
// Leaving again then succeeds, because the limit itself is allowed.
bool CAnsweringPage::OnKillActive() {
    auto* s = static_cast<QSpinBox*>(GetDlgItem(3160));
    if (!s)
        return true;
    const LONG typed = s->value();
    const auto check = model().checkRings(typed);
    if (check.ok) {
        model().setRings(typed);
        return true;
    }
    sheets::showSheetBoxText(
        GetSafeHwnd(), 0, 3, 0,
        format(tx(check.text, "%d is outside the limit %d."), {long(typed), long(check.limit)}),
        check.caption, MB_OK);
    s->setValue(check.limit);
    return false;
}

// ---- Forwarding ---------------------------------------------------------------

CForwardPage::CForwardPage(FaxDevice* dev) : FaxPage(4310, 5108, 3406, dev) {}

// No control here writes to the model when it changes. The entries stay in the controls until
// takeControls collects them, so syncing_ is not needed.
void CForwardPage::OnCreateControls(QWidget* w) {
    QVBoxLayout* col = pageLayout(*this, w);
    auto* on = Add(new QCheckBox(qs(tx(3445, "Forward received faxes")), w), 3183);
    col->addWidget(on);
    auto* form = new QFormLayout;
    auto* number = Add(new QLineEdit(w), 3184);
    filterEdit(attach(std::make_unique<CPhoneNumberEdit>(ForwardModel::kNumberLength), number));
    number->setMaxLength(ForwardModel::kNumberLength);
    form->addRow(Add(new QLabel(qs(tx(3446, "Forward to:")), w), 3185), number);
    // k is 0 for the start and 1 for the stop: controls 3105 and 3106, with labels 3151 and 3152,
    // which are also the string numbers.
    for (int k = 0; k < 2; ++k) {
        auto* when = Add(new QDateTimeEdit(w), 3105 + k);
        when->setCalendarPopup(true);
        when->setDisplayFormat("yyyy-MM-dd HH:mm");
        form->addRow(Add(new QLabel(qs(tx(3151 + k, k ? "Stop:" : "Start:")), w), 3151 + k), when);
    }
    col->addLayout(form);
    QObject::connect(on, &QCheckBox::toggled, [this] { enableAll(); });
    col->addStretch(1);
}

bool CForwardPage::OnInitDialog() {
    FaxPage::OnInitDialog();
    showAll();
    return true;
}

void CForwardPage::ShowValue(size_t) {
    if (IsInitialised())
        showAll();
}

// Writes the model's entries over the controls, then sets their enabled state explicitly, because
// toggled is not raised when the check box already had the right state.
void CForwardPage::showAll() {
    auto& m = model();
    CheckDlgButton(3183, m.on());
    SetDlgItemText(3184, m.forwardNumber());
    if (auto* a = static_cast<QDateTimeEdit*>(GetDlgItem(3105)))
        a->setDateTime(QDateTime::fromSecsSinceEpoch(m.start()));
    if (auto* b = static_cast<QDateTimeEdit*>(GetDlgItem(3106)))
        b->setDateTime(QDateTime::fromSecsSinceEpoch(m.stop()));
    enableAll();
}

// The entries are only disabled, not cleared, when forwarding is off, so they can still be saved
// for the next time.
void CForwardPage::enableAll() {
    const bool on = IsDlgButtonChecked(3183);
    for (int id : {3184, 3185, 3105, 3106, 3151, 3152})
        EnableDlgItem(id, on);
}

// Copies all four entries at once, as the model checks them together. Without the date controls
// the model is left untouched. Also called by the receive page, so it must stay free of messages
// and checks.
void CForwardPage::takeControls() {
    auto* a = static_cast<QDateTimeEdit*>(GetDlgItem(3105));
    auto* b = static_cast<QDateTimeEdit*>(GetDlgItem(3106));
    if (!a || !b)
        return;
    model().set(IsDlgButtonChecked(3183), GetDlgItemText(3184),
                static_cast<time_t>(a->dateTime().toSecsSinceEpoch()),
                static_cast<time_t>(b->dateTime().toSecsSinceEpoch()));
}

// The entries must be taken over before the check, which looks only at the model. A text number of
// 0 means there is nothing to object to.
bool CForwardPage::OnKillActive() {
    takeControls();
    const auto check = model().check(model().clock());
    if (!check.text)
        return true;
    sheets::showSheetBox(GetSafeHwnd(), 0, 3, 0, check.text, check.caption, MB_OK);
    // 3093 is the message about the number, the only one that points to a single field; the other
    // two concern the dates and leave the focus alone.
    if (check.text == 3093)
        if (QWidget* e = GetDlgItem(3184))
            e->setFocus();
    return false;
}

}  // namespace pelx::fax
