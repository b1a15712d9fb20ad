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
#include "viewrview.h"

// Milliseconds that OnTransitions gives one effect. About half goes to the eight frames and the
// rest to the finished page: at 1000, the wait after a frame is 1000 / 16 = 62 ms.
int CViewrView::s_nTransitionPauseMs = 1000;

namespace {

// The part of the page `r` shown at progress t (0..1) of transition `effect`.
QPainterPath transitionShape(int effect, double t, const QRectF& r) {
    // The shape is built for the given t alone, so a caller can ask for progress values in any
    // order. At t = 1 the shape has to cover all of r, or the finished page would show gaps.
    QPainterPath path;
    // The effect number counts through the twelve families first and then moves to the next
    // variant. Effect 30 gives 29 % 12 = 5 and 29 / 12 = 2, which is the checkerboard with 6
    // bands. The highest number, 113, gives family 4, variant 9.
    const int family = (effect - 1) % 12;
    const int variant = (effect - 1) / 12;  // 0..9: direction or band count
    const double w = r.width(), h = r.height();
    const int bands = 2 + variant * 2;
    switch (family) {
        case 0: {  // wipe from one of four sides (or two corners)
            // Variants 6 to 9 wrap round and repeat directions 0 to 3.
            switch (variant % 6) {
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
                default:
                    path.addRect(r.right() - w * t, r.bottom() - h * t, w * t, h * t);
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
            // Higher variants grow faster, so the box can pass the page edge before t reaches 1
            // (variant 9 ends at 1.45 times the page). The intersection at the end cuts off the
            // excess.
            const double s = t * (1.0 + variant * 0.05);
            path.addRect(
                QRectF(r.center().x() - w * s / 2, r.center().y() - h * s / 2, w * s, h * s));
            break;
        }
        case 4: {  // box in from the edges
            path.addRect(r);
            QPainterPath inner;
            const double s = 1.0 - t;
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
                    // Even cells start at once and are full at t = 2/3; odd cells start at t = 1/3
                    // and are full at t = 1. The clamp holds waiting cells at zero width and
                    // finished ones at full width.
                    const double f = std::clamp(t * 1.5 - shift, 0.0, 1.0);
                    path.addRect(r.left() + x * cw, r.top() + y * ch, cw * f, ch);
                }
            break;
        }
        case 6: {  // dissolve in random blocks
            const int n = 8 + variant * 4;
            // The effect number is a fixed seed, so each frame draws the same value for the same
            // block. A block that has appeared therefore stays as t grows; a changing seed would
            // make the blocks flicker. The values lie below 1, so t = 1 shows them all.
            std::mt19937 random{uint32_t(effect)};
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    if (std::uniform_real_distribution<double>(0, 1)(random) < t)
                        path.addRect(r.left() + w * x / n, r.top() + h * y / n, w / n + 1,
                                     h / n + 1);
            break;
        }
        case 7: {  // iris (a circle growing)
            // Half the diagonal is the distance from the centre to a corner, so the circle reaches
            // the corners at t = 1 at the latest.
            const double radius = t * std::hypot(w, h) / 2 * (1.0 + variant * 0.02);
            path.addEllipse(r.center(), radius, radius);
            break;
        }
        case 8: {  // diagonal wipe
            // The triangle's legs must grow to w + h, not to the longer side, because the corner
            // opposite the starting one is covered once d reaches that sum.
            const double d = (w + h) * t;
            QPolygonF poly;
            if (variant % 2 == 0)
                poly << r.topLeft() << QPointF(r.left() + d, r.top())
                     << QPointF(r.left(), r.top() + d);
            else
                poly << r.topRight() << QPointF(r.right() - d, r.top())
                     << QPointF(r.right(), r.top() + d);
            path.addPolygon(poly);
            path.closeSubpath();
            break;
        }
        case 9: {  // split: two halves opening from the middle
            if (variant % 2 == 0)
                path.addRect(r.center().x() - w * t / 2, r.top(), w * t, h);
            else
                path.addRect(r.left(), r.center().y() - h * t / 2, w, h * t);
            break;
        }
        case 10: {  // clock sweep
            path.moveTo(r.center());
            // The arc's rectangle is three times the page size, which keeps the curved edge
            // outside the page corners. The sweep starts at twelve o'clock, moved 36 degrees
            // clockwise per variant, and the negative angle makes it run clockwise.
            path.arcTo(r.adjusted(-w, -h, w, h), 90.0 - variant * 36.0, -360.0 * t);
            path.closeSubpath();
            break;
        }
        default: {  // strips arriving one after another
            for (int i = 0; i < bands; ++i) {
                // Strip i fills while t * bands runs from i to i + 1. With 4 bands and t = 0.375
                // the product is 1.5: strip 0 is full, strip 1 is half way and the others are
                // still empty.
                const double f = std::clamp(t * bands - i, 0.0, 1.0);
                path.addRect(r.left(), r.top() + h * i / bands, w * f, h / bands + 1);
            }
        }
    }
    return path.intersected([&] {
        QPainterPath all;
        all.addRect(r);
        return all;
    }());
}

// Waits while the window stays responsive (Escape can ask to stop).
void pause(int ms) {
    // The condition never holds, so the pump ends by its time limit. Zero or less returns without
    // handling messages.
    if (ms > 0)
        pelx::win::pumpUntil([] { return false; }, std::chrono::milliseconds(ms));
}

}  // namespace

void CViewrView::transitionPaint(QPainter& p, int effect) {
    // Page coordinates start at 0,0 because OnDraw has already moved the painter to the page's
    // origin.
    const QRectF page(0, 0, m_rectPage.Width(), m_rectPage.Height());
    p.save();
    // Intersecting keeps the clip already set on the painter, so a partial repaint stays within
    // its own area.
    p.setClipPath(transitionShape(effect, m_transitionProgress, page), Qt::IntersectClip);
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
    // A cancel request left over from an earlier operation would otherwise end the show after its
    // first effect.
    if (frame)
        frame->m_bCancelRequest = false;
    for (int effect = 0; effect <= 113; ++effect) {
        m_nEffect = effect;
        // Each transition runs through its frames, then the page stays.
        constexpr int kFrames = 8;
        QElapsedTimer clock;
        clock.start();
        for (int f = 1; f <= kFrames; ++f) {
            // OnDraw reads m_nEffect and m_transitionProgress, so both must be set before the
            // repaint. repaint() paints at once, whereas a queued update could merge several
            // frames into one.
            m_transitionProgress = double(f) / kFrames;
            w->repaint();
            pause(s_nTransitionPauseMs / (2 * kFrames));
        }
        // Painting time counts towards the effect's share; if the frames took longer than that,
        // there is no further wait.
        if (const int rest = s_nTransitionPauseMs - int(clock.elapsed()); rest > 0)
            pause(rest);
        // The request is looked at between effects, so Escape takes hold once the current effect
        // has had its time.
        if (frame && frame->m_bCancelRequest)
            break;
    }
    // Leaving the loop early also passes through here. Without the reset, OnDraw would go on
    // painting the transition in place of the page and its drawing objects, and the override
    // cursor would stay on Qt's stack.
    m_nEffect = 0;
    m_transitionProgress = 1.0;
    QGuiApplication::restoreOverrideCursor();
    Invalidate();
}
