#pragma once
// The custom settings: contrast in five steps, colour, resolution (the
// enlarged ones marked), compression and crop-and-straighten.

#include <QWidget>
#include <functional>

#include "choices.h"

class QComboBox;
class QLabel;
class QSlider;

namespace pelx::sif {

class CustomForm : public QWidget {
public:
    CustomForm(const PictureSettings& initial, bool native600, QWidget* parent);

    PictureSettings values() const;
    std::function<void()> onChange;

    QWidget* firstControl() const;
    QWidget* lastControl() const;

private:
    void changed();
    void refreshDependents();

    QSlider* contrast_ = nullptr;
    QLabel* contrastName_ = nullptr;
    QComboBox* color_ = nullptr;
    QComboBox* resolution_ = nullptr;
    QComboBox* compression_ = nullptr;
    QComboBox* crop_ = nullptr;
};

}  // namespace pelx::sif
