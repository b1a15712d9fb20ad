/*
 * Converts a font's size from screen resolution to that of a target device. CreateCompatibleFont
 * collects both resolutions and scaledFont does the arithmetic. Without a target the two are
 * equal, so the height is only restated in whole pixels.
 */
#include "pelx/utils/compatfont.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace pelx::utils {

QSizeF screenDpi(const QWidget* window) {
    if (window)
        return QSizeF(window->logicalDpiX(), window->logicalDpiY());
    if (const QScreen* s = QGuiApplication::primaryScreen())
        return QSizeF(s->logicalDotsPerInchX(), s->logicalDotsPerInchY());
    return QSizeF(96, 96);
}

qreal characterHeight(const QFont& font, qreal dpiY) {
    if (font.pixelSize() > 0)
        return font.pixelSize();
    // A point is 1/72 inch: 12 points at 96 dots per inch are 16 pixels.
    return font.pointSizeF() * dpiY / 72.0;
}

QFont scaledFont(const QFont& font, QSizeF from, QSizeF to) {
    QFont out = font;
    if (from.width() <= 0 || from.height() <= 0 || to.width() <= 0 || to.height() <= 0)
        return out;
    const qreal sy = to.height() / from.height();
    const qreal sx = to.width() / from.width();
    // 16 pixels going from 96 to 600 dots per inch become 100.
    const qreal height = characterHeight(font, from.height()) * sy;
    out.setPixelSize(std::max(1, static_cast<int>(std::lround(height))));
    // Qt has no separate width: a device with other horizontal and vertical
    // resolutions gets the difference as stretch.
    if (std::abs(sx - sy) > 1e-6) {
        // An unset stretch is 0 in Qt and counts as the normal 100. From 96 x 96 to 600 x 300, sx
        // is 6.25 and sy 3.125, so 100 becomes 200.
        const int base = font.stretch() > 0 ? font.stretch() : 100;
        out.setStretch(std::clamp(static_cast<int>(std::lround(base * sx / sy)), 1, 4000));
    }
    return out;
}

}  // namespace pelx::utils

QFont CreateCompatibleFont(const QPaintDevice* target, const QWidget* window, const QFont* font) {
    const QFont base = font ? *font : QApplication::font();
    const QSizeF from = pelx::utils::screenDpi(window);
    const QSizeF to = target ? QSizeF(target->logicalDpiX(), target->logicalDpiY()) : from;
    return pelx::utils::scaledFont(base, from, to);
}
