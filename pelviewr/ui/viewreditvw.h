#pragma once
// The side pane beside the page view: a column of large buttons for the
// most used commands, chosen by the run mode, the page count and the
// temporary flag; their enabling on idle; hidden while an adjustment panel
// is open. A click sends the button's command to the main window.

#include <vector>

#include "pelx/afx/types.h"
#include "pelx/afx/view.h"

class QPushButton;
class CViewrView;

struct PaneButton {
    UINT command;
    int step;  // from this button's top to the next one's
};

// The buttons, top to bottom, for a run mode, a page count and whether the
// pane offers Save As instead of Save.
std::vector<PaneButton> PaneButtonSet(int runMode, int pageCount, bool saveAs);

class CViewrEditVw : public CView {
public:
    CViewrEditVw();
    ~CViewrEditVw() override;
    void OnDraw(CDC* dc) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, void* object) override;
    void OnLButtonDown(UINT flags, CPoint point) override;

    // Makes the buttons again (any existing ones go first).
    void BuildButtons();
    // The idle update: hidden while a panel is open, else enabled as the
    // commands allow.
    void UpdateButtons();
    const std::vector<QPushButton*>& Buttons() const { return buttons_; }
    bool m_bPageButtons = false;

    static constexpr int kFirstChildId = 500;

private:
    CViewrView* PageView() const;
    std::vector<QPushButton*> buttons_;
    std::vector<UINT> commands_;
    int builtFor_ = -1;  // page count the buttons were made for
    bool panelShown_ = false;
};

// Makes CViewrEditVw the side pane of the splitter frames.
void RegisterEditPane();
