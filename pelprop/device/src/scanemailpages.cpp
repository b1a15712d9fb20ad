/*
 * Sets up scanning to e-mail on two pages, one for the image settings and one for the mail
 * software. On the first, a change to a control goes into state_, takeState writes the state to
 * the model, and showState fills the controls from it again. On the second, the client number goes
 * through the model, while the chosen mail program waits in a member until CommitMailProgram makes
 * it the desktop's default.
 */
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>

#include "pagelayout.h"
#include "pelmsg03.h"
#include "pelx/device/devicepages.h"
#include "pelx/sheets/sheetboxes.h"
#include "pelx/utils/desktopmail.h"
#include "pelx/utils/emailclient.h"

using namespace pelx::sheets;

namespace pelx::device {
namespace {

constexpr const char* kSection = "ScanToEmail";
// These index the model, so their order must match the bindings returned by scanEmailTable.
enum : size_t { kImageEntry, kResolutionEntry, kBrightnessEntry, kCompressionEntry, kCropEntry };
constexpr UINT IDS_RESOLUTION_FIRST = 3159, IDS_IMAGE_FIRST = 3164;

// The bindings are shown as ControlKind::None, and the page moves the values itself in showState
// and takeState. The defaults are colour, the middle brightness of 0 to 4, medium compression and
// cropping on.
std::vector<Binding> scanEmailTable() {
    auto key = [](const char* name, int control, int def) {
        return Binding::iniKey(kSection, name, kTypeInteger, control)
            .withDefault(def)
            .shownAs(ControlKind::None);
    };
    return {key("ImageType", IDC_IMAGE_TYPE, kImageColour), key("Resolution", IDC_RESOLUTION, 2),
            key("Brightness", IDC_BRIGHTNESS, 2), key("Compression", IDC_COMPRESSION_FIRST, 1),
            key("Crop", IDC_CROP, 1)};
}

int number(const CGraphicsPage& page, size_t i) {
    return static_cast<int>(page.Model().value(i).number);
}

}  // namespace

CScanEmailPage::CScanEmailPage() : CGraphicsPage(4342, scanEmailTable(), 4070) {
    m_strCaption = "Scan to E-mail";
}

void CScanEmailPage::OnCreateControls(QWidget* w) {
    QVBoxLayout* column = pageColumn(*this, w);
    auto* form = new QFormLayout;
    column->addLayout(form);
    auto* type = Add(new QComboBox(w), IDC_IMAGE_TYPE);
    // Each item carries its image type as data, and showState finds the item by that number rather
    // than by its place.
    for (int i = 0; i < 3; ++i)
        type->addItem(text(IDS_IMAGE_FIRST + static_cast<UINT>(i), "?"), i);
    form->addRow("Image type:", type);
    form->addRow("Resolution:", Add(new QComboBox(w), IDC_RESOLUTION));
    auto* slider = Add(new QSlider(Qt::Horizontal, w), IDC_BRIGHTNESS);
    slider->setRange(0, 4);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setPageStep(1);
    form->addRow("Brightness:", slider);

    auto* box = new QGroupBox("Compression", w);
    auto* row = new QHBoxLayout(box);
    auto* group = new QButtonGroup(box);
    const char* names[] = {"Low", "Medium", "High"};
    for (int i = 0; i < 3; ++i) {
        auto* b = Add(new QRadioButton(names[i], box), IDC_COMPRESSION_FIRST + i);
        group->addButton(b, i);
        row->addWidget(b);
    }
    column->addWidget(box);
    column->addWidget(Add(new QCheckBox("Crop to the page", w), IDC_CROP));
    column->addStretch(1);

    QObject::connect(type, &QComboBox::activated, type, [this, type] {
        state_.setImageType(type->currentData().toInt());
        takeState();
    });
    auto* resolution = static_cast<QComboBox*>(GetDlgItem(IDC_RESOLUTION));
    QObject::connect(resolution, &QComboBox::activated, resolution, [this](int i) {
        state_.resolution = i;
        takeState();
    });
    // Unlike activated, valueChanged also fires when showState moves the slider. It then stores
    // the value state_ already has, and takeState returns because showing_ is set. The crop box's
    // toggled signal works the same way.
    QObject::connect(slider, &QSlider::valueChanged, slider, [this](int v) {
        state_.brightness = v;
        takeState();
    });
    QObject::connect(group, &QButtonGroup::idClicked, box, [this](int i) {
        state_.compression = i;
        takeState();
    });
    auto* crop = static_cast<QCheckBox*>(GetDlgItem(IDC_CROP));
    QObject::connect(crop, &QCheckBox::toggled, crop, [this](bool on) {
        state_.crop = on;
        takeState();
    });
}

bool CScanEmailPage::OnInitDialog() {
    const bool ok = CGraphicsPage::OnInitDialog();
    // Stored numbers are brought into range before they reach a control: a brightness of 9 becomes
    // 4, and a resolution past the last one offered becomes the last. The clamp needs
    // resolutionCount() to be at least 1.
    state_.imageType = std::clamp(number(*this, kImageEntry), 0, 2);
    state_.resolution =
        std::clamp(number(*this, kResolutionEntry), 0, state_.resolutionCount() - 1);
    state_.brightness = std::clamp(number(*this, kBrightnessEntry), 0, 4);
    state_.compression = number(*this, kCompressionEntry);
    state_.crop = number(*this, kCropEntry) != 0;
    // Black and white carries no compression, and -1 matches none of the three buttons. For the
    // other types a value outside 0 to 2 becomes 1, Medium. So a stored 2 turns into -1 with black
    // and white, and a stored 3 turns into 1 with colour.
    if (state_.imageType == kImageBlackWhite) {
        state_.compression = -1;
    } else if (state_.compression < 0 || state_.compression > 2) {
        state_.compression = 1;
    }
    showState();
    return ok;
}

// Filling the controls makes some of them emit change signals, which lead to takeState and from
// there back here. While showing_ is set both methods return at once, so the model is not edited
// halfway through and the two do not call each other without end.
void CScanEmailPage::showState() {
    if (showing_)
        return;
    showing_ = true;
    auto* type = static_cast<QComboBox*>(GetDlgItem(IDC_IMAGE_TYPE));
    type->setCurrentIndex(type->findData(state_.imageType));
    auto* resolution = static_cast<QComboBox*>(GetDlgItem(IDC_RESOLUTION));
    resolution->clear();
    // Only the last resolutionCount() texts are offered, and state_.resolution counts from the
    // first one shown. With a skip of 2 the list starts at text 3161, and resolution 0 means that
    // item.
    const int skip = kResolutionCount - state_.resolutionCount();
    for (int i = skip; i < kResolutionCount; ++i)
        resolution->addItem(text(IDS_RESOLUTION_FIRST + static_cast<UINT>(i), "?"));
    resolution->setCurrentIndex(state_.resolution);
    static_cast<QSlider*>(GetDlgItem(IDC_BRIGHTNESS))->setValue(state_.brightness);
    // True for every type but black and white, which has neither compression nor cropping to
    // choose.
    const bool colour = state_.imageType != kImageBlackWhite;
    for (int i = 0; i < 3; ++i) {
        CheckDlgButton(IDC_COMPRESSION_FIRST + i, state_.compression == i);
        EnableDlgItem(IDC_COMPRESSION_FIRST + i, colour);
    }
    CheckDlgButton(IDC_CROP, state_.crop);
    EnableDlgItem(IDC_CROP, colour);
    showing_ = false;
}

// Writes all five entries whichever control changed, then shows the state again so that the
// enabled controls follow a new image type.
void CScanEmailPage::takeState() {
    if (showing_)
        return;
    Model().edit(kImageEntry, DoxValue::ofNumber(state_.imageType));
    Model().edit(kResolutionEntry, DoxValue::ofNumber(state_.resolution));
    Model().edit(kBrightnessEntry, DoxValue::ofNumber(state_.brightness));
    Model().edit(kCompressionEntry, DoxValue::ofNumber(state_.compression));
    Model().edit(kCropEntry, DoxValue::ofNumber(state_.crop ? 1 : 0));
    showState();
}

namespace {

// These serve both as button ids in the group and as the stored value, so a clicked id goes into
// the model unchanged. The default of -1 matches neither button.
constexpr int kClientMapi = 0, kClientAol = 1;

}  // namespace

CScanEmailSWPage::CScanEmailSWPage()
    : CGraphicsPage(4345,
                    {Binding::iniKey(kSection, "Client", kTypeInteger, IDC_CLIENT_MAPI)
                         .withDefault(-1)
                         .shownAs(ControlKind::None)},
                    4072) {
    m_strCaption = "E-mail Software";
}

void CScanEmailSWPage::OnCreateControls(QWidget* w) {
    QVBoxLayout* column = pageColumn(*this, w);
    auto* box = new QGroupBox("Send scanned documents with", w);
    auto* inner = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    auto* mapi = Add(new QRadioButton("The desktop's mail program", box), IDC_CLIENT_MAPI);
    auto* aol = Add(new QRadioButton("America Online", box), IDC_CLIENT_AOL);
    group->addButton(mapi, kClientMapi);
    group->addButton(aol, kClientAol);
    inner->addWidget(mapi);
    // Which of the desktop's mail programs receives the document.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(24, 0, 0, 0);
    auto* label = new QLabel("&Mail program:", box);
    auto* programs = Add(new QComboBox(box), IDC_MAIL_PROGRAM);
    label->setBuddy(programs);
    row->addWidget(label);
    row->addWidget(programs, 1);
    inner->addLayout(row);
    auto* note = Add(new QLabel(box), IDC_MAIL_PROGRAM_NOTE);
    note->setWordWrap(true);
    note->setContentsMargins(24, 0, 0, 0);
    inner->addWidget(note);
    inner->addWidget(aol);
    column->addWidget(box);
    column->addStretch(1);
    QObject::connect(group, &QButtonGroup::idClicked, box,
                     [this](int id) { Model().edit(0, DoxValue::ofNumber(id)); });
}

bool CScanEmailSWPage::OnInitDialog() {
    const bool ok = CGraphicsPage::OnInitDialog();
    int stored = static_cast<int>(Model().value(0).number);
    const int kind = GetEmailClient();
    // A client that is not available is disabled, and a stored choice of it is dropped to -1 so
    // that it does not show as checked.
    if (!IsAolInstalled()) {
        EnableDlgItem(IDC_CLIENT_AOL, false);
        if (stored == kClientAol)
            stored = -1;
    }
    if (!IsMapiAvailable()) {
        EnableDlgItem(IDC_CLIENT_MAPI, false);
        if (stored == kClientMapi)
            stored = -1;
    }
    // The client the desktop is set up for, else the stored one.
    int shown = stored;
    // Kinds 2 to 5 select America Online and kind 1 the desktop's mail program, each only if it is
    // available. With a stored 0, America Online installed and kind 3, shown becomes 1.
    if (IsAolInstalled() && kind >= 2 && kind <= 5)
        shown = kClientAol;
    else if (IsMapiAvailable() && kind == 1)
        shown = kClientMapi;
    // The model is left alone when the shown client is the stored one. Otherwise opening the page
    // already makes an edit, without any click.
    if (shown != Model().value(0).number)
        Model().edit(0, DoxValue::ofNumber(shown));
    CheckDlgButton(IDC_CLIENT_MAPI, shown == kClientMapi);
    CheckDlgButton(IDC_CLIENT_AOL, shown == kClientAol);

    auto* programs = qobject_cast<QComboBox*>(GetDlgItem(IDC_MAIL_PROGRAM));
    auto* note = qobject_cast<QLabel*>(GetDlgItem(IDC_MAIL_PROGRAM_NOTE));
    if (programs && note) {
        programs->clear();
        const auto clients = pelx::utils::desktopMailClients();
        for (const auto& c : clients)
            programs->addItem(QString::fromStdString(c.name + (c.isDefault ? " (default)" : "")),
                              QString::fromStdString(c.desktopId));
        // A combo box selects its first item when it is filled, so the first client is both the
        // shown and the chosen one at the start.
        shownMailProgram_ = clients.empty() ? std::string() : clients.front().desktopId;
        shownIsDefault_ = !clients.empty() && clients.front().isDefault;
        chosenMailProgram_ = shownMailProgram_;
        // Connected after the filling, so that the automatic selection of the first item does not
        // pass through here.
        QObject::connect(programs, &QComboBox::currentIndexChanged, programs, [this, programs] {
            chosenMailProgram_ = programs->currentData().toString().toStdString();
        });
        // A single program leaves nothing to choose, but CommitMailProgram still makes it the
        // default if it is not yet.
        programs->setEnabled(clients.size() > 1);
        if (clients.empty())
            note->setText("No mail program is set up on this desktop.");
        else if (!clients.front().isDefault)
            note->setText("The one chosen becomes the desktop's default.");
        note->setVisible(!note->text().isEmpty());
        programs->setToolTip(
            "The program that e-mail links of this desktop open; install one, or "
            "choose one in the desktop's default applications.");
    }
    return ok;
}

// Returns true when there is nothing to do: no program is chosen, or the choice is the shown one
// and already the default. A first program that is not the default is therefore set even if the
// user never touched the list. A failure is reported here and returned as false, with the members
// unchanged.
bool CScanEmailSWPage::CommitMailProgram() {
    if (chosenMailProgram_.empty() || (chosenMailProgram_ == shownMailProgram_ && shownIsDefault_))
        return true;
    std::string error;
    if (!pelx::utils::setDefaultDesktopMailClient(chosenMailProgram_, &error)) {
        sheets::showSheetBoxText(GetSafeHwnd(), 0, 3, 0,
                                 "The mail program could not be chosen: " + error, 3004,
                                 MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // With the new default remembered, another call without a new choice returns early.
    shownMailProgram_ = chosenMailProgram_;
    shownIsDefault_ = true;
    return true;
}

}  // namespace pelx::device
