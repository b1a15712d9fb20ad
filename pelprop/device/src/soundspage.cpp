/*
 * Offers the volume as four radio buttons, with two switches for the key and ring sounds. The
 * switches go through their bindings, while the page handles the volume itself: chooseVolume turns
 * a button into a level for the model, and ShowValue turns the level back into a button. Both then
 * call enableSwitches, because the switches depend on the volume.
 */
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>

#include "pagelayout.h"
#include "pelx/device/devicepages.h"

using namespace pelx::sheets;

namespace pelx::device {
namespace {

constexpr size_t kVolumeEntry = 0;

// The volume comes first, as kVolumeEntry expects, and names no control because four buttons share
// it. The switches store 2 when checked and 1 when cleared.
std::vector<Binding> soundsTable() {
    return {
        Binding::deviceObject(kObjVolume, kTypeInteger, 0)
            .withDefault(kVolumeLevels[2])
            .notifying()
            .errorText(3063)
            .shownAs(ControlKind::None),
        Binding::deviceObject(kObjKeySound, kTypeEnum, IDC_KEY_SOUND)
            .withDefault(2)
            .checkValues(2, 1)
            .notifying()
            .errorText(3065),
        Binding::deviceObject(kObjRingSound, kTypeEnum, IDC_RING_SOUND)
            .withDefault(2)
            .checkValues(2, 1)
            .notifying()
            .errorText(3066),
    };
}

}  // namespace

CSoundsPage::CSoundsPage() : CGraphicsPage(4311, soundsTable(), 2000) {
    m_strCaption = "Sounds";
}

void CSoundsPage::OnCreateControls(QWidget* w) {
    QVBoxLayout* column = pageColumn(*this, w);
    auto* box = new QGroupBox("Volume", w);
    auto* row = new QHBoxLayout(box);
    auto* group = new QButtonGroup(box);
    const char* names[] = {"Off", "Low", "Medium", "High"};
    for (int i = 0; i < 4; ++i) {
        auto* b = Add(new QRadioButton(names[i], box), IDC_VOLUME_FIRST + i);
        group->addButton(b, i);
        row->addWidget(b);
    }
    QObject::connect(group, &QButtonGroup::idClicked, box, [this](int i) { chooseVolume(i); });
    column->addWidget(box);
    auto* key = Add(new QCheckBox("Sound when a key is pressed", w), IDC_KEY_SOUND);
    auto* ring = Add(new QCheckBox("Sound when a call comes in", w), IDC_RING_SOUND);
    column->addWidget(key);
    column->addWidget(ring);
    column->addStretch(1);
    QObject::connect(key, &QCheckBox::toggled, key, [this] { enableSwitches(); });
    QObject::connect(ring, &QCheckBox::toggled, ring, [this] { enableSwitches(); });
}

bool CSoundsPage::OnInitDialog() {
    const bool ok = CGraphicsPage::OnInitDialog();
    ShowValue(kVolumeEntry);
    return ok;
}

// The base class runs for every entry; only the volume needs the extra step of checking its button
// and updating the switches.
void CSoundsPage::ShowValue(size_t i) {
    CGraphicsPage::ShowValue(i);
    if (i != kVolumeEntry)
        return;
    const int button = volumeButton(Model().value(i).number);
    for (int b = 0; b < 4; ++b)
        CheckDlgButton(IDC_VOLUME_FIRST + b, b == button);
    enableSwitches();
}

void CSoundsPage::chooseVolume(int button) {
    // The group's ids run from 0 to 3 and index the level table; at() throws on an index outside
    // it.
    Model().edit(kVolumeEntry, DoxValue::ofNumber(kVolumeLevels.at(static_cast<size_t>(button))));
    enableSwitches();
}

// With the sound off, the switches have nothing to switch.
void CSoundsPage::enableSwitches() {
    // The first volume button is Off, so the switches are enabled while it is not checked.
    const bool on = !IsDlgButtonChecked(IDC_VOLUME_FIRST);
    EnableDlgItem(IDC_KEY_SOUND, on);
    EnableDlgItem(IDC_RING_SOUND, on);
}

}  // namespace pelx::device
