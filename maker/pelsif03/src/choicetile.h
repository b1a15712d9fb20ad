#pragma once
// A large choice with a picture and a name, one of an exclusive row: click,
// Space, or the arrow keys move the choice; "&" in the name gives Alt+letter.
// Like a group of radio buttons, Tab stops only at the chosen tile.

#include <QAbstractButton>

#include "pictures.h"

namespace pelx::sif {

class ChoiceTile : public QAbstractButton {
public:
    ChoiceTile(Picture picture, const QString& name, QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QSize pictureSize() const;
    int nameWidth() const;
    Picture picture_;
};

}  // namespace pelx::sif
