#pragma once
// The copy options dialog: copies, reduce / enlarge, quality, contrast,
// layout and paper.

#include <QDialog>

#include "pelsif03.h"

class QButtonGroup;
class QComboBox;
class QSlider;
class QSpinBox;

namespace pelx::sif {

class CopyOptionsDialog : public QDialog {
public:
    explicit CopyOptionsDialog(const CopyOptions& initial, QWidget* parent = nullptr);
    // The values shown now.
    CopyOptions result() const;

private:
    void sizeChanged(int percent);

    CopyOptions initial_;
    QSpinBox* copies_ = nullptr;
    QComboBox* preset_ = nullptr;
    QSpinBox* size_ = nullptr;
    QButtonGroup* quality_ = nullptr;
    QSlider* contrast_ = nullptr;
    QComboBox* layout_ = nullptr;
    QComboBox* paper_ = nullptr;
};

}  // namespace pelx::sif
