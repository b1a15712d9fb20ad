#pragma once
// A font for another device (a printer, an image) that looks as large there as
// the given font does on the window's screen.

#include <QFont>

class QPaintDevice;
class QWidget;

namespace pelx::utils {

// Dots per inch of the screen a window is on (the primary screen's without one).
QSizeF screenDpi(const QWidget* window);

// The font's character height in pixels at `dpiY` (its pixel size, or its
// point size converted).
qreal characterHeight(const QFont& font, qreal dpiY);

// The same font scaled from `from` to `to` dots per inch: the height by the
// vertical resolutions, the width (stretch) by the horizontal ones.
QFont scaledFont(const QFont& font, QSizeF from, QSizeF to);

}  // namespace pelx::utils

// The font (the application's font when null) for the target device, measured
// on the screen of `window`. A null target means the screen itself.
QFont CreateCompatibleFont(const QPaintDevice* target, const QWidget* window, const QFont* font);
