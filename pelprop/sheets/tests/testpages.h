#pragma once
// Two settings pages for tests and screenshots: a sounds page and a fax page
// that between them show every value type.

#include "pelx/sheets/graphicspage.h"

namespace pelx::sheets::testing {

// Help topics of the sounds page (topics the help module knows).
constexpr UINT kHelpSoundsPage = 1004, kHelpVolume = 3010;

class SoundsTestPage : public CGraphicsPage {
public:
    SoundsTestPage();
    void OnCreateControls(QWidget* page) override;
};

class FaxTestPage : public CGraphicsPage {
public:
    FaxTestPage();
    void OnCreateControls(QWidget* page) override;
    // The resolution is a byte string the page shows in words.
    void ShowValue(size_t i) override;
};

}  // namespace pelx::sheets::testing
