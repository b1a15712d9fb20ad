#pragma once
// Edits that accept only what their field may hold, and a list.

#include <QLineEdit>
#include <QListWidget>
#include <string>

#include "pelx/afx/wnd.h"

// The plain filters, usable without a widget: what is left of `text` when
// the characters the field refuses are dropped and it is cut to `maxLength`.
std::string FilterNumber(const std::string& text, bool allowNegative, size_t maxLength);
std::string FilterPhoneNumber(const std::string& text, size_t maxLength);
std::string FilterFaxHeader(const std::string& text, size_t maxLength);

class CFilteredEdit : public CWnd {
public:
    bool Create(const CRect& rect, QWidget* parent, UINT id);
    // Takes over an edit already in a dialog.
    bool Attach(QLineEdit* edit);
    QLineEdit* GetEdit() const { return static_cast<QLineEdit*>(GetWidget()); }
    void SetText(const std::string& text);
    std::string GetText() const;
    // Shows every character as `mask` (as a password field does); 0 shows
    // the text again.
    void SetPasswordChar(char32_t mask);

protected:
    virtual std::string Filter(const std::string& text) const = 0;

private:
    void hook();
};

// Digits (and a leading minus when allowed), within a range.
class CNumberEdit : public CFilteredEdit {
public:
    CNumberEdit(int minimum = 0, int maximum = 99999);
    void SetRange(int minimum, int maximum);
    void SetValue(int value);
    // The value clamped to the range; `ok` false when empty.
    int GetValue(bool* ok = nullptr) const;

protected:
    std::string Filter(const std::string& text) const override;

private:
    int min_, max_;
};

// Digits, spaces and the dialling characters + - ( ) * # , and the pause,
// tone and wait letters P T W.
class CPhoneNumberEdit : public CFilteredEdit {
public:
    explicit CPhoneNumberEdit(size_t maxLength = 40) : max_(maxLength) {}

protected:
    std::string Filter(const std::string& text) const override;

private:
    size_t max_;
};

// What a fax machine prints in its header line: printable ASCII.
class CFaxHeaderEdit : public CFilteredEdit {
public:
    explicit CFaxHeaderEdit(size_t maxLength = 40) : max_(maxLength) {}

protected:
    std::string Filter(const std::string& text) const override;

private:
    size_t max_;
};

// A list of texts with a 32-bit value each.
class CVantleList : public CWnd {
public:
    bool Create(const CRect& rect, QWidget* parent, UINT id);
    int AddItem(const std::string& text, DWORD data = 0);
    DWORD GetItemData(int index) const;
    int FindItemData(DWORD data) const;
    int GetCurSel() const;
    void SetCurSel(int index);
    int GetCount() const;
    QListWidget* GetList() const { return static_cast<QListWidget*>(GetWidget()); }
};
