#pragma once
// Dialogs with numbered controls. The layout is built in code (in
// OnCreateControls, sized with the dialog units of the dialog's font);
// controls keep their numbers, so logic and tests reach them by number.
// A push button's click is command <its number> through the dialog's table;
// IDOK and IDCANCEL end the dialog through OnOK and OnCancel.

#include <QDialog>
#include <string>

#include "pelx/afx/dialogunits.h"
#include "pelx/afx/wnd.h"

class QComboBox;
class QListWidget;

class CDialog : public CWnd {
    PELX_DECLARE_MESSAGE_MAP()
public:
    explicit CDialog(UINT templateId = 0, QWidget* parent = nullptr);
    ~CDialog() override;

    // Modal: runs its own loop in which the message layer's messages go on
    // being delivered (a modal dialog may be opened inside a message sent by
    // another program). IDOK, IDCANCEL or the value given to EndDialog.
    virtual int DoModal();
    // Modeless: shown at once, ended with DestroyWindow.
    bool Create(QWidget* parent = nullptr);
    void EndDialog(int result);

    // The controls; called once before OnInitDialog.
    virtual void OnCreateControls(QWidget* /*dialog*/) {}
    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(1); }
    virtual void OnCancel() { EndDialog(2); }

    QDialog* GetDialog() const { return static_cast<QDialog*>(GetWidget()); }
    DialogUnits Units() const;
    int DuX(int du) const { return Units().ToPixelsX(du); }
    int DuY(int du) const { return Units().ToPixelsY(du); }

    // Numbered controls: text, check state, numbers, enable and show.
    void SetDlgItemText(int id, const std::string& text);
    std::string GetDlgItemText(int id) const;
    void SetDlgItemInt(int id, int value);
    int GetDlgItemInt(int id, bool* ok = nullptr) const;
    void CheckDlgButton(int id, int check);
    int IsDlgButtonChecked(int id) const;
    void EnableDlgItem(int id, bool enable);
    void ShowDlgItem(int id, bool show);
    // Combo boxes and list boxes.
    int AddString(int id, const std::string& text);
    int GetCurSel(int id) const;
    void SetCurSel(int id, int index);
    int GetCount(int id) const;
    std::string GetItemText(int id, int index) const;
    void ResetContent(int id);

    // A control made by the caller and given its number.
    template <class W>
    W* Add(W* w, int id) {
        SetDlgCtrlID(w, id);
        wire(w);
        return w;
    }

    UINT m_nIDTemplate;
    UINT m_nIDHelp = 0;
    std::string m_strCaption;

    // Makes the controls once (DoModal and Create do it).
    void ensureBuilt();

protected:
    void wire(QWidget* w);

private:
    QWidget* parent_;
    bool built_ = false;
};

// Standard control numbers.
constexpr int IDC_STATIC = -1;
