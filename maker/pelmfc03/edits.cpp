/*
 * Supplies line edits that keep unwanted characters out, and a list whose items carry a number.
 * Each edit class supplies its own Filter, and CFilteredEdit applies it both to text set by the
 * program and, through a signal connected in Attach, to whatever the user types or pastes. The
 * filters are free functions without state, so they can be used apart from any widget.
 */
#include "pelmfc03/edits.h"

#include <algorithm>
#include <cctype>
#include <cstring>

// A minus sign counts only before the first kept character: "-12-3" becomes "-123", and "1-2"
// becomes "12". The sign uses up one place of maxLength.
std::string FilterNumber(const std::string& text, bool allowNegative, size_t maxLength) {
    std::string out;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '-' && allowNegative && out.empty()))
            out += c;
    }
    return out.substr(0, maxLength);
}

// The letters P, T and W are kept in upper case and other letters are dropped, so "a5w" becomes
// "5W".
std::string FilterPhoneNumber(const std::string& text, size_t maxLength) {
    std::string out;
    for (char c : text) {
        const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (std::isdigit(static_cast<unsigned char>(c)) || std::strchr(" +-()*#,", c) ||
            (u == 'P' || u == 'T' || u == 'W'))
            out += (u == 'P' || u == 'T' || u == 'W') ? u : c;
    }
    return out.substr(0, maxLength);
}

// Keeps printable ASCII only. The bytes of a multi-byte UTF-8 character all lie outside that
// range, so such a character vanishes whole.
std::string FilterFaxHeader(const std::string& text, size_t maxLength) {
    std::string out;
    for (char c : text)
        if (c >= 0x20 && c <= 0x7E)
            out += c;
    return out.substr(0, maxLength);
}

bool CFilteredEdit::Create(const CRect& rect, QWidget* parent, UINT id) {
    auto* e = new QLineEdit(parent);
    e->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    // This is the class's own Attach, which also connects the filter; CWnd::Attach alone would
    // leave the edit unfiltered.
    Attach(e);
    SetDlgCtrlID(e, static_cast<int>(id));
    return true;
}

bool CFilteredEdit::Attach(QLineEdit* edit) {
    if (!edit)
        return false;
    CWnd::Attach(edit);
    hook();
    return true;
}

void CFilteredEdit::hook() {
    QLineEdit* e = GetEdit();
    // Typed and pasted text alike pass the filter; the cursor keeps its
    // place as far as the text allows.
    QObject::connect(e, &QLineEdit::textChanged, e, [this, e](const QString& t) {
        const std::string filtered = Filter(t.toStdString());
        if (filtered == t.toStdString())
            return;
        // Worked out before setText, which moves the cursor to the end. Typing "a" into "123"
        // after the 2 gives "12a3" with the cursor at 3; one character is removed, so it returns
        // to 2.
        const int pos = e->cursorPosition() - static_cast<int>(t.size() - filtered.size());
        e->setText(QString::fromStdString(filtered));
        e->setCursorPosition(std::max(0, pos));
    });
}

void CFilteredEdit::SetText(const std::string& text) {
    GetEdit()->setText(QString::fromStdString(Filter(text)));
}

void CFilteredEdit::SetPasswordChar(char32_t mask) {
    QLineEdit* e = GetEdit();
    if (!e)
        return;
    if (mask == 0) {
        e->setEchoMode(QLineEdit::Normal);
        e->setStyleSheet({});
        return;
    }
    e->setEchoMode(QLineEdit::Password);
    // The style sheet takes the mask as a decimal code point, for example 42 for an asterisk.
    e->setStyleSheet(QString("QLineEdit { lineedit-password-character: %1; }").arg(uint(mask)));
}

std::string CFilteredEdit::GetText() const {
    return GetEdit()->text().toStdString();
}

// The bounds are stored as given, so the minimum must not exceed the maximum, as std::clamp
// requires; SetRange puts swapped bounds in order.
CNumberEdit::CNumberEdit(int minimum, int maximum) : min_(minimum), max_(maximum) {}

void CNumberEdit::SetRange(int minimum, int maximum) {
    min_ = std::min(minimum, maximum);
    max_ = std::max(minimum, maximum);
}

std::string CNumberEdit::Filter(const std::string& text) const {
    return FilterNumber(text, min_ < 0, 10);
}

void CNumberEdit::SetValue(int value) {
    SetText(std::to_string(std::clamp(value, min_, max_)));
}

// Empty text or a lone "-" gives the minimum and sets ok to false. A number out of range still
// counts as good but is clamped: with 1 to 50, "99" returns 50.
int CNumberEdit::GetValue(bool* ok) const {
    const std::string t = GetText();
    const bool good = !t.empty() && t != "-";
    if (ok)
        *ok = good;
    if (!good)
        return min_;
    // Ten digits can exceed an int, so the text is parsed as long long before clamping.
    const long long v = std::stoll(t);
    return static_cast<int>(std::clamp<long long>(v, min_, max_));
}

std::string CPhoneNumberEdit::Filter(const std::string& text) const {
    return FilterPhoneNumber(text, max_);
}

std::string CFaxHeaderEdit::Filter(const std::string& text) const {
    return FilterFaxHeader(text, max_);
}

bool CVantleList::Create(const CRect& rect, QWidget* parent, UINT id) {
    auto* l = new QListWidget(parent);
    l->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    Attach(l);
    SetDlgCtrlID(l, static_cast<int>(id));
    return true;
}

int CVantleList::AddItem(const std::string& text, DWORD data) {
    // Constructing the item with the list as its parent already appends it, so the new index is
    // the last one.
    auto* item = new QListWidgetItem(QString::fromStdString(text), GetList());
    item->setData(Qt::UserRole, QVariant::fromValue<uint>(data));
    return GetList()->count() - 1;
}

DWORD CVantleList::GetItemData(int index) const {
    const QListWidgetItem* item = GetList()->item(index);
    // An index outside the list gives 0, which cannot be told apart from an item whose stored
    // number is 0.
    return item ? item->data(Qt::UserRole).toUInt() : 0;
}

// With duplicate numbers the first match wins; -1 means none was found.
int CVantleList::FindItemData(DWORD data) const {
    for (int i = 0; i < GetList()->count(); ++i)
        if (GetItemData(i) == data)
            return i;
    return -1;
}

int CVantleList::GetCurSel() const {
    return GetList()->currentRow();
}
void CVantleList::SetCurSel(int index) {
    GetList()->setCurrentRow(index);
}
int CVantleList::GetCount() const {
    return GetList()->count();
}
