#pragma once
// The modal message box.

#include <QDialog>

#include "boxdescription.h"

namespace pelx::msg {

class BoxDialog : public QDialog {
public:
    // `help` opens the code's help topic; without it no Help button is shown.
    BoxDialog(const BoxDescription& spec, QWidget* parent, VANTLEMSGHELPPROC help);

protected:
    void reject() override;  // Escape and the frame's close button

private:
    BoxDescription spec_;
};

}  // namespace pelx::msg
