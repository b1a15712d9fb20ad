#pragma once
// Dialog units: horizontal units are a quarter of the font's average
// character width, vertical units an eighth of its height.

#include <QFont>
#include <QRect>
#include <QSize>
#include <span>
#include <vector>

#include "pelx/wintypes.h"

class QWidget;

namespace pelx::utils {

struct DialogBaseUnits {
    int x = 0;  // average character width in pixels
    int y = 0;  // character height in pixels
};

// The base units of a font; null: the application's font (the system's
// dialog base units).
DialogBaseUnits dialogBaseUnits(const QFont* font = nullptr);

// Dialog units to pixels, rounded as the window system rounds.
int dialogXToPixels(int units, const DialogBaseUnits& base);
int dialogYToPixels(int units, const DialogBaseUnits& base);
QRect dialogRectToPixels(const QRect& units, const DialogBaseUnits& base);

// One child control in dialog units. Classes: "BUTTON", "STATIC", "EDIT",
// "LISTBOX", "COMBOBOX" (case-blind); the style's low bits choose the kind of
// button (check box, radio button, group box) as the window system's do.
struct DialogChild {
    const char* className;
    const char* title;
    int x, y, width, height;
    UINT id;
    DWORD style;
};

// Creates the controls as children of `parent`, shown, with the font set.
// Each gets its ID as the property "controlId" (and as its object name).
// Entries of an unknown class are skipped (a null in the result).
std::vector<QWidget*> createDialogChildren(QWidget* parent, std::span<const DialogChild> children,
                                           const QFont* font = nullptr);

// Sizes a window so that its client area is `width` x `height` dialog units;
// a main window's menu bar is added on top.
void sizeWindowToDialogUnits(QWidget* window, int width, int height, const QFont* font = nullptr);

}  // namespace pelx::utils
