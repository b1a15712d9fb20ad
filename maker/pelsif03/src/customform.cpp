/*
 * Lets the user edit a PictureSettings through a contrast slider and four lists. Each list entry
 * carries its setting's number as item data, and values() reads that data, so an entry's position
 * means nothing. A change to any of the five controls goes to changed(), which brings the
 * dependent widgets up to date and then calls onChange. The signals are connected after the
 * initial values are in place, so building the form reports nothing.
 */
#include "customform.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

#include "texts.h"

namespace pelx::sif {
namespace {

QComboBox* combo(QWidget* parent, const char* name) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return c;
}

// findData() gives -1 for a value no entry carries, and the first entry is taken instead. A color
// of 7, for example, selects index 0, and values() then reports 0.
void selectData(QComboBox* c, int value) {
    const int i = c->findData(value);
    c->setCurrentIndex(i >= 0 ? i : 0);
}

QLabel* buddyLabel(UINT id, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(text(id), parent);
    l->setBuddy(buddy);
    return l;
}

}  // namespace

CustomForm::CustomForm(const PictureSettings& initial, bool native600, QWidget* parent)
    : QWidget(parent) {
    setObjectName("customPage");
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);

    contrast_ = new QSlider(Qt::Horizontal, this);
    contrast_->setObjectName("contrast");
    contrast_->setRange(0, kContrastSteps - 1);
    contrast_->setPageStep(1);
    contrast_->setTickPosition(QSlider::TicksBelow);
    contrast_->setTickInterval(1);
    contrast_->setValue(initial.contrast);
    contrastName_ = new QLabel(this);
    contrastName_->setObjectName("contrastName");
    // Room for the longest step name keeps the row from changing width as the slider moves. The
    // names need kContrastSteps consecutive text ids from ContrastLowest on.
    int longestStep = 0;
    for (int i = 0; i < kContrastSteps; ++i)
        longestStep =
            qMax(longestStep, fontMetrics().horizontalAdvance(text(ids::ContrastLowest + i)));
    contrastName_->setMinimumWidth(longestStep);
    auto* contrastRow = new QHBoxLayout;
    contrastRow->addWidget(contrast_);
    contrastRow->addSpacing(8);
    contrastRow->addWidget(contrastName_);
    form->addRow(buddyLabel(ids::ContrastLabel, contrast_, this), contrastRow);

    color_ = combo(this, "color");
    color_->addItem(text(ids::ColourBlackAndWhite), 0);
    color_->addItem(text(ids::ColourGrey), 1);
    color_->addItem(text(ids::ColourColour), 2);
    selectData(color_, initial.color);
    form->addRow(buddyLabel(ids::ColourLabel, color_, this), color_);

    resolution_ = combo(this, "resolution");
    // The data is the index into kDpi, not the dpi number, which appears only in the text.
    for (int i = 0; i < static_cast<int>(kDpi.size()); ++i)
        resolution_->addItem(
            text(isEnlarged(i, native600) ? ids::DpiEnlarged : ids::Dpi).arg(dpiOf(i)), i);
    selectData(resolution_, initial.resolution);
    form->addRow(buddyLabel(ids::ResolutionLabel, resolution_, this), resolution_);

    compression_ = combo(this, "compression");
    compression_->addItem(text(ids::CompressHigh), 0);
    compression_->addItem(text(ids::CompressMedium), 1);
    compression_->addItem(text(ids::CompressLow), 2);
    // Offered only when the settings arrive with it. Without the entry, selectData() would fall
    // back to the first one, and merely opening the form would change the setting.
    if (initial.compression == kCompressionNone)
        compression_->addItem(text(ids::CompressNone), kCompressionNone);
    selectData(compression_, initial.compression);
    form->addRow(buddyLabel(ids::CompressionLabel, compression_, this), compression_);

    crop_ = combo(this, "crop");
    crop_->addItem(text(ids::CropAndStraighten), 0);
    crop_->addItem(text(ids::CropOnly), 1);
    crop_->addItem(text(ids::CropNeither), 2);
    selectData(crop_, initial.crop);
    form->addRow(buddyLabel(ids::CropLabel, crop_, this), crop_);

    // One width for every list, so that the column reads as one.
    int widest = 0;
    // Measured once the lists are filled, since AdjustToContents makes the size hint depend on the
    // entries.
    for (QComboBox* c : {color_, resolution_, compression_, crop_})
        widest = qMax(widest, c->sizeHint().width());
    for (QComboBox* c : {color_, resolution_, compression_, crop_})
        c->setMinimumWidth(widest);
    contrast_->setMinimumWidth(widest);

    // firstControl() and lastControl() name the two ends of this chain, so a control added before
    // or after it must change them too.
    setTabOrder(contrast_, color_);
    setTabOrder(color_, resolution_);
    setTabOrder(resolution_, compression_);
    setTabOrder(compression_, crop_);

    connect(contrast_, &QSlider::valueChanged, this, [this] { changed(); });
    for (QComboBox* c : {color_, resolution_, compression_, crop_})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { changed(); });
    // The initial values were set before anything was connected, so the contrast name and the
    // state of the compression list are still to be worked out.
    refreshDependents();
}

// The compression list is read even while it is disabled, so the choice made there survives a
// switch to black and white and back.
PictureSettings CustomForm::values() const {
    PictureSettings v;
    v.contrast = contrast_->value();
    v.color = color_->currentData().toInt();
    v.resolution = resolution_->currentData().toInt();
    v.compression = compression_->currentData().toInt();
    v.crop = crop_->currentData().toInt();
    return v;
}

QWidget* CustomForm::firstControl() const {
    return contrast_;
}
QWidget* CustomForm::lastControl() const {
    return crop_;
}

// The refresh comes first, so that a listener which looks at the form finds it consistent.
void CustomForm::changed() {
    refreshDependents();
    if (onChange)
        onChange();
}

void CustomForm::refreshDependents() {
    contrastName_->setText(text(ids::ContrastLowest + contrast_->value()));
    // Black and white pages are always stored without loss.
    compression_->setEnabled(color_->currentData().toInt() != 0);
    // The tip tells why the list is disabled and is cleared as soon as it can be used again.
    compression_->setToolTip(compression_->isEnabled() ? QString()
                                                       : text(ids::CompressBlackAndWhite));
}

}  // namespace pelx::sif
