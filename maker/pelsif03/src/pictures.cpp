/*
 * Draws small illustrations with painter calls, so they stay sharp at any size. paintPicture() is
 * the way in: it saves the painter's state, picks one drawing routine by the Picture value and
 * restores the state afterwards. Each routine fits a shape of fixed proportions into the area and
 * derives a unit u from its width; inner measures are given in u and so scale along, while thin
 * outlines keep a width of 1. The routines change pen and brush freely and rely on that outer
 * restore.
 */
#include "pictures.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>

namespace pelx::sif {
namespace {

// Grey is the weighted brightness from qGray(), with the alpha kept. The upper sky colour (74,
// 144, 226) becomes 132 in all three channels.
QColor tone(QColor c, bool grey) {
    if (!grey)
        return c;
    const int g = qGray(c.rgb());
    return QColor(g, g, g, c.alpha());
}

// The largest rectangle with the given width to height ratio, centred in r. It tries the full
// width first: for 200 by 100 and a ratio of 4/3 the height would be 150, too much, so the height
// of 100 decides and the width becomes 133.3.
QRectF fitted(const QRectF& r, qreal aspect) {
    QSizeF s(r.width(), r.width() / aspect);
    if (s.height() > r.height())
        s = QSizeF(r.height() * aspect, r.height());
    QRectF out(QPointF(), s);
    out.moveCenter(r.center());
    return out;
}

// The shadow goes first, shifted by 2% and 3% of the width, so that the white card covers all but
// its lower right edge.
void shadowedCard(QPainter& p, const QRectF& r, qreal radius) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(r.translated(r.width() * 0.02, r.width() * 0.03), radius, radius);
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(150, 150, 150), 1));
    p.drawRoundedRect(r, radius, radius);
}

void photo(QPainter& p, const QRectF& area, bool grey) {
    const QRectF card = fitted(area, 4.0 / 3.0).adjusted(2, 2, -2, -2);
    const qreal u = card.width() / 100.0;
    shadowedCard(p, card, 3 * u);
    const QRectF pic = card.adjusted(6 * u, 6 * u, -6 * u, -6 * u);
    // Saved separately from paintPicture(), so that the clip to the picture area ends with this
    // routine.
    p.save();
    p.setClipRect(pic);
    QLinearGradient sky(pic.topLeft(), pic.bottomLeft());
    sky.setColorAt(0, tone(QColor(74, 144, 226), grey));
    sky.setColorAt(1, tone(QColor(190, 225, 250), grey));
    p.fillRect(pic, sky);
    p.setPen(Qt::NoPen);
    p.setBrush(tone(QColor(255, 196, 40), grey));
    p.drawEllipse(QPointF(pic.right() - 18 * u, pic.top() + 16 * u), 9 * u, 9 * u);
    // Maps fractions of the picture to painter coordinates, with (0, 0) at the top left and y
    // growing downwards.
    auto at = [&](qreal x, qreal y) {
        return QPointF(pic.left() + x * pic.width(), pic.top() + y * pic.height());
    };
    // The ridge from left to right, then the two bottom corners to close the shape. The near hill
    // is drawn later and overlaps this one.
    QPolygonF far{at(0, 0.75), at(0.3, 0.38), at(0.52, 0.62), at(0.72, 0.45),
                  at(1, 0.7),  at(1, 1),      at(0, 1)};
    p.setBrush(tone(QColor(52, 120, 74), grey));
    p.drawPolygon(far);
    QPolygonF near{at(0, 0.88), at(0.35, 0.7), at(0.7, 0.86), at(1, 0.78), at(1, 1), at(0, 1)};
    p.setBrush(tone(QColor(120, 190, 90), grey));
    p.drawPolygon(near);
    p.restore();
}

void document(QPainter& p, const QRectF& area) {
    const QRectF page = fitted(area, 0.75).adjusted(2, 2, -2, -2);
    // The page is 75 units wide and roughly 100 high, which is the scale for the numbers below.
    const qreal u = page.width() / 75.0;
    const qreal fold = 16 * u;
    QPainterPath outline;
    outline.moveTo(page.topLeft());
    outline.lineTo(page.right() - fold, page.top());
    outline.lineTo(page.right(), page.top() + fold);
    outline.lineTo(page.bottomRight());
    outline.lineTo(page.bottomLeft());
    outline.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawPath(outline.translated(1.5 * u, 2 * u));
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.drawPath(outline);
    // The turned-down corner: a grey triangle in the place where the outline cuts the page off
    // diagonally.
    QPainterPath corner;
    corner.moveTo(page.right() - fold, page.top());
    corner.lineTo(page.right() - fold, page.top() + fold);
    corner.lineTo(page.right(), page.top() + fold);
    corner.closeSubpath();
    p.setBrush(QColor(215, 215, 215));
    p.drawPath(corner);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 30));
    const qreal left = page.left() + 9 * u;
    p.drawRect(QRectF(left, page.top() + 10 * u, 34 * u, 5 * u));  // heading
    // Line lengths in units; the 0 draws nothing but still advances y, which leaves a gap between
    // paragraphs. The longest line ends at 9 + 57 = 66 of 75 units, so the right margin equals the
    // left. The ninth line starts at 24 + 8 * 7 = 80 units, still on the page.
    const qreal lengths[] = {57, 54, 57, 40, 0, 57, 50, 57, 30};
    qreal y = page.top() + 24 * u;
    p.setBrush(QColor(90, 90, 90));
    for (qreal len : lengths) {
        if (len > 0)
            p.drawRect(QRectF(left, y, len * u, 2.6 * u));
        y += 7 * u;
    }
}

void sliders(QPainter& p, const QRectF& area, const QColor& accent) {
    const QRectF panel = fitted(area, 4.0 / 3.0).adjusted(2, 2, -2, -2);
    const qreal u = panel.width() / 100.0;
    shadowedCard(p, panel, 6 * u);
    const qreal knobs[] = {0.3, 0.72, 0.5};
    for (int i = 0; i < 3; ++i) {
        const qreal y = panel.top() + panel.height() * (0.27 + 0.23 * i);
        const qreal x0 = panel.left() + 14 * u, x1 = panel.right() - 14 * u;
        // The track runs from 14 to 86 units, so a knob at 0.3 sits at 14 + 72 * 0.3 = 35.6 units.
        const qreal kx = x0 + (x1 - x0) * knobs[i];
        // The grey rest of the track comes first, the accent part over its rounded start, and the
        // knob last, to hide the joint.
        p.setPen(QPen(QColor(200, 200, 200), 3 * u, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(kx, y), QPointF(x1, y));
        p.setPen(QPen(accent, 3 * u, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x0, y), QPointF(kx, y));
        p.setPen(QPen(accent.darker(130), 1));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(kx, y), 6 * u, 6 * u);
    }
}

// A filled disc 20 units across with a white letter i: a dot centred 5.5 units below the top and a
// rounded stem from 8.5 to 16 units.
void hintMark(QPainter& p, const QRectF& area, const QColor& accent) {
    const QRectF c = fitted(area, 1.0);
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawEllipse(c);
    const qreal u = c.width() / 20.0;
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(c.center().x(), c.top() + 5.5 * u), 1.6 * u, 1.6 * u);
    p.drawRoundedRect(QRectF(c.center().x() - 1.4 * u, c.top() + 8.5 * u, 2.8 * u, 7.5 * u), u, u);
}

}  // namespace

void paintPicture(QPainter& p, const QRectF& r, Picture picture) {
    // Paired with the restore at the end, so the caller gets the painter back with its own pen,
    // brush and render hints.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent(38, 110, 200);
    switch (picture) {
        case Picture::ColourPhoto:
            photo(p, r, false);
            break;
        case Picture::GreyPhoto:
            photo(p, r, true);
            break;
        case Picture::Document:
            document(p, r);
            break;
        case Picture::Custom:
            sliders(p, r, accent);
            break;
        case Picture::HintMark:
            hintMark(p, r, accent);
            break;
    }
    p.restore();
}

}  // namespace pelx::sif
