/*
 * Builds the controls of the two test pages, each under the id that its binding table names, so
 * the base class can match controls to values. Both pages start from pageLayout, which places the
 * picture and returns the form that the rows go into. The resolution is the exception: its binding
 * has no control, and FaxTestPage::ShowValue writes it into a label.
 */
#include "testpages.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "sheetfixture.h"

namespace pelx::sheets::testing {
namespace {

// Differs from IDC_RESOLUTION, the id in the binding table, so that the label is filled by
// ShowValue alone.
constexpr int IDC_RESOLUTION_TEXT = 1104;

// The picture on the left, the settings on the right.
QFormLayout* pageLayout(CGraphicsPage& page, QWidget* w) {
    auto* row = new QHBoxLayout(w);
    auto* picture = page.Add(new QFrame(w), IDC_PAGE_PICTURE);
    picture->setFixedSize(page.DuX(64), page.DuY(96));
    row->addWidget(picture, 0, Qt::AlignTop);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    row->addLayout(form, 1);
    return form;
}

// Sets no range here; the limits of these values stand in the binding tables.
QSpinBox* spin(CGraphicsPage& page, QWidget* w, int id) {
    auto* s = page.Add(new QSpinBox(w), id);
    s->setMinimumWidth(page.DuX(40));
    return s;
}

}  // namespace

SoundsTestPage::SoundsTestPage() : CGraphicsPage(2001, firstPageTable(), kHelpSoundsPage) {
    m_strCaption = "Sounds";
    SetHelpMap({IDC_VOLUME, kHelpVolume});
}

void SoundsTestPage::OnCreateControls(QWidget* w) {
    QFormLayout* form = pageLayout(*this, w);
    form->addRow(Add(new QCheckBox("Sound when a key is pressed", w), IDC_KEY_SOUND));
    form->addRow("Volume:", spin(*this, w, IDC_VOLUME));
    auto* header = Add(new QLineEdit(w), IDC_HEADER);
    header->setMinimumWidth(DuX(110));
    form->addRow("Fax header:", header);
}

FaxTestPage::FaxTestPage() : CGraphicsPage(2002, secondPageTable(), 7003) {
    m_strCaption = "Fax";
}

void FaxTestPage::OnCreateControls(QWidget* w) {
    QFormLayout* form = pageLayout(*this, w);
    form->addRow("Resolution:", Add(new QLabel(w), IDC_RESOLUTION_TEXT));
    form->addRow("Ring pattern:", spin(*this, w, IDC_RING_PATTERN));
    auto* busy = Add(new QLineEdit(w), IDC_BUSY);
    busy->setReadOnly(true);
    form->addRow("Device state:", busy);
    form->addRow("Forward to:", Add(new QLineEdit(w), IDC_FORWARD));
    form->addRow("Redial delay (min):", spin(*this, w, IDC_INI_DELAY));
}

// Runs once per binding index. The base class goes first, and only the resolution needs more.
void FaxTestPage::ShowValue(size_t i) {
    CGraphicsPage::ShowValue(i);
    if (Model().binding(i).control != IDC_RESOLUTION)
        return;
    // x and y as 16-bit big-endian numbers at bytes 0 and 4.
    const auto& b = Model().value(i).bytes;
    // Byte 5 is the last one read, hence the minimum of 6. Bytes 00 CC 00 00 00 62 give 0 * 256 +
    // 204 and 0 * 256 + 98, shown as "204 x 98 dpi"; a shorter value, an empty one included, shows
    // "unknown".
    const std::string text = b.size() >= 6 ? std::to_string(b[0] << 8 | b[1]) + " x " +
                                                 std::to_string(b[4] << 8 | b[5]) + " dpi"
                                           : "unknown";
    SetDlgItemText(IDC_RESOLUTION_TEXT, text);
}

}  // namespace pelx::sheets::testing
