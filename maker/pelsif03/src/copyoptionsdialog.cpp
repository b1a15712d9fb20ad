/*
 * Builds the form in which the user sets up a copy job and hands the edited values back as a
 * CopyOptions. The constructor normalises the options it gets, keeps them in initial_ and fills
 * the widgets from that copy. From then on the widgets hold the state, and result() reads them on
 * demand, however the dialog ended. The percentage shows twice, as a preset list and as a spin
 * box; the spin box is the one that counts, and two connections keep the list in step with it.
 */
#include "copyoptionsdialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "copychoice.h"
#include "texts.h"

namespace pelx::sif {
namespace {

// The position of an entry is also the value it stands for, so the order of entries in the text
// must match the numbers kept in the options.
QComboBox* choiceBox(QWidget* parent, const char* name, UINT textId, int count, int current) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(choiceList(text(textId), count));
    box->setCurrentIndex(current);
    return box;
}

QLabel* buddyLabel(QWidget* parent, UINT textId, QWidget* buddy) {
    auto* label = new QLabel(text(textId), parent);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

CopyOptionsDialog::CopyOptionsDialog(const CopyOptions& initial, QWidget* parent)
    : QDialog(parent), initial_(normalisedCopyOptions(initial)) {
    setObjectName("CopyDialog");
    setWindowTitle(text(ids::CopyDialogTitle));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 16, 18, 14);
    outer->setSpacing(12);

    auto* heading = new QLabel(text(ids::CopyHeading), this);
    QFont big = heading->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.25);
    heading->setFont(big);
    outer->addWidget(heading);

    auto* form = new QFormLayout;
    form->setHorizontalSpacing(14);
    form->setVerticalSpacing(10);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);

    copies_ = new QSpinBox(this);
    copies_->setObjectName("copies");
    copies_->setRange(1, 99);
    copies_->setValue(initial_.nCopies);
    auto* copiesRow = new QHBoxLayout;  // two digits need no full row
    copiesRow->addWidget(copies_);
    copiesRow->addStretch(1);
    form->addRow(buddyLabel(this, ids::CopyCount, copies_), copiesRow);

    auto* sizeRow = new QHBoxLayout;
    // One entry more than there are presets: the last, at index kCopyPresetCount, has no
    // percentage of its own.
    preset_ = choiceBox(this, "sizePreset", ids::CopySizePresets, kCopyPresetCount + 1,
                        copyPresetOf(initial_.nSize));
    size_ = new QSpinBox(this);
    size_->setObjectName("size");
    size_->setRange(kCopySizeMin, kCopySizeMax);
    size_->setSuffix(" " + text(ids::CopyPercent));
    size_->setValue(initial_.nSize);
    sizeRow->addWidget(preset_, 1);
    sizeRow->addWidget(size_);
    form->addRow(buddyLabel(this, ids::CopySize, preset_), sizeRow);
    // activated comes only from a choice by the user, not from setCurrentIndex(), so the two
    // widgets cannot chase each other. Picking the extra last entry leaves the number as it is.
    connect(preset_, &QComboBox::activated, this, [this](int index) {
        if (index < kCopyPresetCount)
            size_->setValue(kCopySizePresets[index]);
    });
    connect(size_, &QSpinBox::valueChanged, this, [this](int v) { sizeChanged(v); });

    auto* qualityRow = new QHBoxLayout;
    // The button ids 0 to 2 are the nQuality values themselves. The group only makes the buttons
    // exclusive; the dialog owns them.
    quality_ = new QButtonGroup(this);
    const QStringList qualities = choiceList(text(ids::CopyQualityChoices), 3);
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(qualities[i], this);
        b->setObjectName(QString("quality%1").arg(i));
        quality_->addButton(b, i);
        qualityRow->addWidget(b);
    }
    qualityRow->addStretch(1);
    // button() gives null for an id that was never added, so nQuality must lie in 0 to 2 by now.
    quality_->button(initial_.nQuality)->setChecked(true);
    auto* qualityLabel = new QLabel(text(ids::CopyQuality), this);
    qualityLabel->setBuddy(quality_->button(0));
    form->addRow(qualityLabel, qualityRow);

    auto* contrastRow = new QHBoxLayout;
    const QStringList ends = choiceList(text(ids::CopyContrastEnds), 2);
    contrast_ = new QSlider(Qt::Horizontal, this);
    contrast_->setObjectName("contrast");
    contrast_->setRange(0, 4);
    // The default page step of 10 would jump from one end of this 0 to 4 range to the other.
    contrast_->setPageStep(1);
    contrast_->setTickPosition(QSlider::TicksBelow);
    contrast_->setTickInterval(1);
    contrast_->setValue(initial_.nContrast);
    contrastRow->addWidget(new QLabel(ends[0], this));
    contrastRow->addWidget(contrast_, 1);
    contrastRow->addWidget(new QLabel(ends[1], this));
    form->addRow(buddyLabel(this, ids::CopyContrast, contrast_), contrastRow);

    layout_ = choiceBox(this, "layout", ids::CopyLayoutChoices, 3, initial_.nLayout);
    form->addRow(buddyLabel(this, ids::CopyLayout, layout_), layout_);
    paper_ = choiceBox(this, "paper", ids::CopyPaperChoices, 7, initial_.nPaper);
    form->addRow(buddyLabel(this, ids::CopyPaper, paper_), paper_);
    outer->addLayout(form);

    outer->addStretch(1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* copy = new QPushButton(text(ids::CopyButton), this);
    copy->setObjectName("copy");
    copy->setDefault(true);
    auto* cancel = new QPushButton(text(ids::CancelButton), this);
    cancel->setObjectName("cancel");
    // An auto-default button takes over the Enter key while it has the focus; without this, Enter
    // on the focused button would not start the copy.
    cancel->setAutoDefault(false);
    connect(copy, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(copy);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    // With the number selected, the first digit typed replaces it.
    copies_->setFocus();
    copies_->selectAll();
}

// Runs for each new percentage, typed or set through a preset, and moves the list to the matching
// entry. The list's signals are held back meanwhile, so that this does not pass for a change made
// in the list.
void CopyOptionsDialog::sizeChanged(int percent) {
    const QSignalBlocker quiet(preset_);
    preset_->setCurrentIndex(copyPresetOf(percent));
}

// Hides QDialog::result(), so the accept or reject code has to come from exec(). Starting from
// initial_ carries over whatever no widget edits.
CopyOptions CopyOptionsDialog::result() const {
    CopyOptions o = initial_;
    o.nContrast = contrast_->value();
    o.nSize = size_->value();
    o.nCopies = copies_->value();
    // checkedId() is -1 when no button is checked; the initial quality then stands.
    o.nQuality = quality_->checkedId() < 0 ? initial_.nQuality : quality_->checkedId();
    o.nLayout = layout_->currentIndex();
    o.nPaper = paper_->currentIndex();
    return o;
}

}  // namespace pelx::sif
