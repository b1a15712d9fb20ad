/*
 * Converts sizes given in font-relative dialog units to pixels and builds Qt child widgets from a
 * list of control descriptions. dialogBaseUnits measures the font, and the resulting pair is
 * handed to the X, Y and rectangle conversions, which round through mulDiv. createDialogChildren
 * and sizeWindowToDialogUnits both start from that measurement, so a window and its children match
 * in scale when both are given the same font.
 */
#include "pelx/utils/dialogunits.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <cmath>

namespace pelx::utils {

namespace {

constexpr DWORD kButtonKindMask = 0x0F;
constexpr DWORD kCheckBox = 0x02, kAutoCheckBox = 0x03, kRadio = 0x04, kAuto3State = 0x06,
                kState3 = 0x05, kGroupBox = 0x07, kAutoRadio = 0x09;

// The window system's MulDiv: rounded, halves away from zero.
int mulDiv(int value, int numerator, int denominator) {
    if (denominator == 0)
        return 0;
    // Taken in 64 bits, because the product of two ints can overflow 32.
    const long long product = static_cast<long long>(value) * numerator;
    // Integer division truncates towards zero, so half the divisor is added in the direction of
    // the sign: 7 * 6 / 4 gives (42 + 2) / 4 = 11, and -7 * 6 / 4 gives (-42 - 2) / 4 = -11.
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

QWidget* makeControl(const DialogChild& c, QWidget* parent) {
    const QString cls = QString::fromLatin1(c.className ? c.className : "").toUpper();
    const QString title = QString::fromUtf8(c.title ? c.title : "");
    if (cls == "BUTTON") {
        // The kind is a number in the low four bits, not a set of flags, so it is masked and
        // compared whole; a kind without a case here becomes a push button.
        switch (c.style & kButtonKindMask) {
            case kCheckBox:
            case kAutoCheckBox:
            case kState3:
            case kAuto3State: {
                auto* box = new QCheckBox(title, parent);
                box->setTristate((c.style & kButtonKindMask) == kState3 ||
                                 (c.style & kButtonKindMask) == kAuto3State);
                return box;
            }
            case kRadio:
            case kAutoRadio:
                return new QRadioButton(title, parent);
            case kGroupBox:
                return new QGroupBox(title, parent);
            default:
                return new QPushButton(title, parent);
        }
    }
    if (cls == "STATIC")
        return new QLabel(title, parent);
    if (cls == "EDIT")
        return new QLineEdit(title, parent);
    if (cls == "LISTBOX")
        return new QListWidget(parent);
    if (cls == "COMBOBOX")
        return new QComboBox(parent);
    return nullptr;
}

}  // namespace

DialogBaseUnits dialogBaseUnits(const QFont* font) {
    const QFontMetrics fm(font ? *font : QApplication::font());
    return {fm.averageCharWidth(), fm.height()};
}

int dialogXToPixels(int units, const DialogBaseUnits& base) {
    return mulDiv(units, base.x, 4);
}
int dialogYToPixels(int units, const DialogBaseUnits& base) {
    return mulDiv(units, base.y, 8);
}

// Width and height are converted by themselves, not as the distance between converted edges, so
// equal widths stay equal wherever the control sits. With base.x 6, x 1 becomes 2 and width 3
// becomes 5, ending at 7, while edge 4 alone would convert to 6.
QRect dialogRectToPixels(const QRect& units, const DialogBaseUnits& base) {
    return QRect(dialogXToPixels(units.x(), base), dialogYToPixels(units.y(), base),
                 dialogXToPixels(units.width(), base), dialogYToPixels(units.height(), base));
}

std::vector<QWidget*> createDialogChildren(QWidget* parent, std::span<const DialogChild> children,
                                           const QFont* font) {
    std::vector<QWidget*> made;
    if (!parent)
        return made;
    const DialogBaseUnits base = dialogBaseUnits(font);
    for (const DialogChild& c : children) {
        QWidget* w = makeControl(c, parent);
        // A null for an unknown class is stored too, so that made[i] still belongs to children[i].
        made.push_back(w);
        if (!w)
            continue;
        // Set before the combo box is asked for its size hint below, which depends on the font.
        if (font)
            w->setFont(*font);
        w->setObjectName(QString::number(c.id));
        w->setProperty("controlId", c.id);
        QRect rect = dialogRectToPixels(QRect(c.x, c.y, c.width, c.height), base);
        // A combo box's height includes its drop-down list; the box itself is
        // one line high.
        if (qobject_cast<QComboBox*>(w))
            rect.setHeight(w->sizeHint().height());
        w->setGeometry(rect);
        // Qt leaves a child hidden when it is added to a parent that is already visible, so it is
        // shown explicitly.
        w->show();
    }
    return made;
}

void sizeWindowToDialogUnits(QWidget* window, int width, int height, const QFont* font) {
    if (!window)
        return;
    const DialogBaseUnits base = dialogBaseUnits(font);
    QSize client(dialogXToPixels(width, base), dialogYToPixels(height, base));
    // The frame and caption belong to the window manager; a menu bar is ours.
    if (auto* main = qobject_cast<QMainWindow*>(window); main && main->menuWidget())
        client.rheight() += main->menuWidget()->sizeHint().height();
    window->resize(client);
}

}  // namespace pelx::utils
