#pragma once
// Property sheets: pages on tabs (or, in wizard mode, one after another)
// with OK, Cancel and Apply.
//
// Order of the hooks:
//  - changing tabs: the old page's OnKillActive (false keeps it), then the
//    new page's OnSetActive (false skips back);
//  - Apply: the active page's OnKillActive, then OnApply of every page that
//    has been shown, in page order; Apply is disabled again after;
//  - OK: as Apply, then the sheet ends with IDOK; a false OnKillActive or
//    OnApply keeps it open on that page;
//  - Cancel: the active page's OnQueryCancel (false keeps it open), then
//    OnCancel of every page that has been shown; the sheet ends with IDCANCEL.

#include <vector>

#include "pelx/afx/dialog.h"

class CPropertySheet;
class QTabWidget;
class QStackedWidget;
class QPushButton;

class CPropertyPage : public CDialog {
public:
    explicit CPropertyPage(UINT templateId = 0, UINT captionId = 0);

    virtual bool OnSetActive() { return true; }
    virtual bool OnKillActive() { return true; }
    // Writes the page's values; false keeps the sheet open.
    virtual bool OnApply() {
        SetModified(false);
        return true;
    }
    virtual void OnCancel() override {}
    virtual bool OnQueryCancel() { return true; }
    // Wizard buttons: the page to go to (0 next in order, -1 stay).
    virtual int OnWizardNext() { return 0; }
    virtual int OnWizardBack() { return 0; }
    virtual bool OnWizardFinish() { return true; }

    // Marks the page changed: the sheet's Apply button comes on.
    void SetModified(bool changed = true);
    bool IsModified() const { return modified_; }
    CPropertySheet* GetSheet() const { return sheet_; }
    bool WasShown() const { return shown_; }
    std::string GetCaption() const;

    UINT m_nCaptionId;

private:
    friend class CPropertySheet;
    CPropertySheet* sheet_ = nullptr;
    bool modified_ = false;
    bool shown_ = false;
};

// Wizard buttons.
constexpr DWORD PSWIZB_BACK = 1, PSWIZB_NEXT = 2, PSWIZB_FINISH = 4, PSWIZB_DISABLEDFINISH = 8;
// Sheet buttons.
constexpr int ID_APPLY_NOW = 0x3021, ID_WIZBACK = 0x3023, ID_WIZNEXT = 0x3024,
              ID_WIZFINISH = 0x3025, ID_PSHELP = 0x0009;

class CPropertySheet : public CDialog {
public:
    explicit CPropertySheet(const std::string& caption = {}, QWidget* parent = nullptr,
                            int selectPage = 0);

    void AddPage(CPropertyPage* page);  // not owned
    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    CPropertyPage* GetPage(int i) const { return pages_.at(static_cast<size_t>(i)); }
    int GetActiveIndex() const { return active_; }
    CPropertyPage* GetActivePage() const;
    bool SetActivePage(int index);
    void SetWizardMode() { wizard_ = true; }
    void SetWizardButtons(DWORD flags);
    bool IsWizard() const { return wizard_; }
    void SetTitle(const std::string& t) { m_strCaption = t; }

    // The buttons, as a user presses them.
    bool PressApply();
    void PressOK();
    void PressCancel();
    void PressNext();
    void PressBack();
    void PressFinish();

    void OnCreateControls(QWidget* dialog) override;
    bool OnInitDialog() override;
    void OnOK() override { PressOK(); }
    void OnCancel() override { PressCancel(); }
    void PageChanged();

private:
    bool applyAll();
    void show(int index);

    std::vector<CPropertyPage*> pages_;
    int active_ = -1;
    int select_;
    bool wizard_ = false;
    QTabWidget* tabs_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* finish_ = nullptr;
};
