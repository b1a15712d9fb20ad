// The transition painter: the page appears through one of 113 transitions
// (wipes, blinds, boxes, checkerboards, dissolves, irises, ...; effect 0 is
// normal painting), and the demonstration command that shows each in turn.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <cmath>
#include <random>

#include "mainframe.h"
#include "pelx/afx/app.h"
#include "pelx/win/pump.h"
#include "viewrtransitions.h"
#include "viewrview.h"

int CViewrView::s_nTransitionPauseMs = 1000;

QPainterPath TransitionShape(int effect, double t, const QRectF& r) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);  // overlapping pieces add up
    const int family = (effect - 1) % 12;
    const int variant = (effect - 1) / 12;  // 0..9: direction or band count
    const double w = r.width(), h = r.height();
    const int bands = 2 + variant * 2;
    switch (family) {
        case 0: {  // wipe from a side, from a corner, or from two sides to the middle
            switch (variant) {
                case 0:
                    path.addRect(r.left(), r.top(), w * t, h);
                    break;
                case 1:
                    path.addRect(r.right() - w * t, r.top(), w * t, h);
                    break;
                case 2:
                    path.addRect(r.left(), r.top(), w, h * t);
                    break;
                case 3:
                    path.addRect(r.left(), r.bottom() - h * t, w, h * t);
                    break;
                case 4:
                    path.addRect(r.left(), r.top(), w * t, h * t);
                    break;
                case 5:
                    path.addRect(r.right() - w * t, r.top(), w * t, h * t);
                    break;
                case 6:
                    path.addRect(r.left(), r.bottom() - h * t, w * t, h * t);
                    break;
                case 7:
                    path.addRect(r.right() - w * t, r.bottom() - h * t, w * t, h * t);
                    break;
                case 8:
                    path.addRect(r.left(), r.top(), w * t / 2, h);
                    path.addRect(r.right() - w * t / 2, r.top(), w * t / 2, h);
                    break;
                default:
                    path.addRect(r.left(), r.top(), w, h * t / 2);
                    path.addRect(r.left(), r.bottom() - h * t / 2, w, h * t / 2);
            }
            break;
        }
        case 1:  // horizontal blinds
            for (int i = 0; i < bands; ++i)
                path.addRect(r.left(), r.top() + h * i / bands, w, h * t / bands);
            break;
        case 2:  // vertical blinds
            for (int i = 0; i < bands; ++i)
                path.addRect(r.left() + w * i / bands, r.top(), w * t / bands, h);
            break;
        case 3: {  // box out from the centre
            const double s = t * (1.0 + variant * 0.05);
            path.addRect(
                QRectF(r.center().x() - w * s / 2, r.center().y() - h * s / 2, w * s, h * s));
            break;
        }
        case 4: {  // box in from the edges
            path.addRect(r);
            QPainterPath inner;
            const double s = (1.0 - t) * (1.0 + variant * 0.05);
            inner.addRect(
                QRectF(r.center().x() - w * s / 2, r.center().y() - h * s / 2, w * s, h * s));
            path = path.subtracted(inner);
            break;
        }
        case 5: {  // checkerboard, the cells filling across
            const int n = bands + 2;
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    const double cw = w / n, ch = h / n;
                    const double shift = ((x + y) % 2) ? 0.5 : 0.0;
                    const double f = std::clamp(t * 1.5 - shift, 0.0, 1.0);
                    path.addRect(r.left() + x * cw, r.top() + y * ch, cw * f, ch);
                }
            break;
        }
        case 6: {  // dissolve in random blocks
            const int n = 8 + variant * 4;
            std::mt19937 random{uint32_t(effect)};
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    if (std::uniform_real_distribution<double>(0, 1)(random) < t)
                        path.addRect(r.left() + w * x / n, r.top() + h * y / n, w / n + 1,
                                     h / n + 1);
            break;
        }
        case 7: {  // iris (a circle growing)
            const double radius = t * std::hypot(w, h) / 2 * (1.0 + variant * 0.02);
            path.addEllipse(r.center(), radius, radius);
            break;
        }
        case 8: {  // diagonal wipe from a corner, at one of three speeds
            const double d = (w + h) * t * (1.0 + (variant / 4) * 0.15);
            const int corner = variant % 4;
            const QPointF c = corner == 0   ? r.topLeft()
                              : corner == 1 ? r.topRight()
                              : corner == 2 ? r.bottomLeft()
                                            : r.bottomRight();
            const double sx = (corner == 0 || corner == 2) ? 1 : -1;
            const double sy = corner < 2 ? 1 : -1;
            QPolygonF poly;
            poly << c << QPointF(c.x() + sx * d, c.y()) << QPointF(c.x(), c.y() + sy * d);
            path.addPolygon(poly);
            path.closeSubpath();
            break;
        }
        case 9: {  // split: two halves opening from the middle, at five speeds
            const double f = std::min(1.0, t * (1.0 + (variant / 2) * 0.1));
            if (variant % 2 == 0)
                path.addRect(r.center().x() - w * f / 2, r.top(), w * f, h);
            else
                path.addRect(r.left(), r.center().y() - h * f / 2, w, h * f);
            break;
        }
        case 10: {  // clock sweep
            path.moveTo(r.center());
            path.arcTo(r.adjusted(-w, -h, w, h), 75.0 - variant * 36.0, -360.0 * t);
            path.closeSubpath();
            break;
        }
        default: {  // strips sliding in from alternate sides, one a little after another
            for (int i = 0; i < bands; ++i) {
                const double f = std::clamp((t - i * 0.5 / bands) * 2.0, 0.0, 1.0);
                const double x = i % 2 ? r.right() - w * f : r.left();
                path.addRect(x, r.top() + h * i / bands, w * f, h / bands + 1);
            }
        }
    }
    return path.intersected([&] {
        QPainterPath all;
        all.addRect(r);
        return all;
    }());
}

namespace {

// Waits while the window stays responsive (Escape can ask to stop).
void pause(int ms) {
    if (ms > 0)
        pelx::win::pumpUntil([] { return false; }, std::chrono::milliseconds(ms));
}

}  // namespace

void CViewrView::transitionPaint(QPainter& p, int effect) {
    const QRectF page(0, 0, m_rectPage.Width(), m_rectPage.Height());
    p.save();
    p.setClipPath(TransitionShape(effect, m_transitionProgress, page), Qt::IntersectClip);
    const CPoint scroll = GetScrollPosition();
    drawPage(p, QRect(scroll.x, scroll.y, m_rectPage.Width(), m_rectPage.Height()));
    p.restore();
}

void CViewrView::OnTransitions() {
    QWidget* w = GetPaintWidget();
    if (!w || !PageImage())
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (frame)
        frame->m_bCancelRequest = false;
    for (int effect = 0; effect <= kTransitionCount; ++effect) {
        m_nEffect = effect;
        // Each transition runs through its frames, then the page stays.
        constexpr int kFrames = 8;
        QElapsedTimer clock;
        clock.start();
        for (int f = 1; f <= kFrames; ++f) {
            m_transitionProgress = double(f) / kFrames;
            w->repaint();
            pause(s_nTransitionPauseMs / (2 * kFrames));
        }
        if (const int rest = s_nTransitionPauseMs - int(clock.elapsed()); rest > 0)
            pause(rest);
        if (frame && frame->m_bCancelRequest)
            break;
    }
    m_nEffect = 0;
    m_transitionProgress = 1.0;
    QGuiApplication::restoreOverrideCursor();
    Invalidate();
}
