#pragma once
// The About box: the viewer's icon, name, version and what it is for.

#include "pelmfc03/vantledialog.h"

class CAboutDialog : public CVantleDialog {
public:
    explicit CAboutDialog(QWidget* parent);
    void OnCreateControls(QWidget* dialog) override;
};
