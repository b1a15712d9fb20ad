/*
 * Shows a column of hints, one framed row for each entry of kHints, built hidden in the
 * constructor and reused from then on. showHints() only switches rows on or off and sets their
 * boxes. Rows are found by the numeric value of their Hint, so those values must stay within 0 to
 * kHints.size() - 1. The bar does not record what was dismissed: clicks go out through onClose and
 * onSwitchOff, and a row stays until showHints() is called again.
 */
#include "hintbar.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "pictures.h"
#include "texts.h"

namespace pelx::sif {
namespace {

class Mark : public QWidget {
public:
    explicit Mark(QWidget* parent) : QWidget(parent) {
        // Tied to the font height, so that the mark grows with the text: a height of 16 gives a
        // square of 20.
        const int d = fontMetrics().height() * 5 / 4;
        setFixedSize(d, d);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintPicture(p, QRectF(rect()), Picture::HintMark);
    }
};

// QAbstractButton handles clicks and keys but has no look of its own, so the cross, the focus ring
// and the pressed state are drawn here.
class CloseButton : public QAbstractButton {
public:
    explicit CloseButton(QWidget* parent) : QAbstractButton(parent) {
        const int d = fontMetrics().height() * 5 / 4;
        setFixedSize(d, d);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // One pixel of inset keeps the antialiased ring from being cut off at the widget's edge.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (hasFocus() || isDown() || underMouse()) {
            p.setPen(hasFocus() ? QPen(palette().color(QPalette::Highlight), 1) : Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, isDown() ? 50 : 25));
            p.drawEllipse(r);
        }
        // The inset of the cross from each corner. On a button of 20, r is 18 wide and m is 5.76,
        // which leaves a cross about 6.5 wide in the middle.
        const qreal m = r.width() * 0.32;
        p.setPen(QPen(palette().color(QPalette::WindowText), qMax(1.5, r.width() / 12),
                      Qt::SolidLine, Qt::RoundCap));
        p.drawLine(r.topLeft() + QPointF(m, m), r.bottomRight() - QPointF(m, m));
        p.drawLine(r.topRight() + QPointF(-m, m), r.bottomLeft() + QPointF(m, -m));
    }
};

// There is no default label, so a compiler that checks enum switches can point out a Hint that was
// forgotten. Dpi1200 leaves the switch for the final return, which gives every path a value.
UINT textOf(Hint h) {
    switch (h) {
        case Hint::Enlarged:
            return ids::HintEnlarged;
        case Hint::Ocr:
            return ids::HintTextRecognition;
        case Hint::Dpi300:
            return ids::Hint300;
        case Hint::Dpi600:
            return ids::Hint600;
        case Hint::Dpi1200:
            break;
    }
    return ids::Hint1200;
}

}  // namespace

// These names tell the rows apart. The names within a row, such as "close" and "dontShow", repeat
// in each one, so a search for them has to start from the row's frame.
const char* HintBar::objectNameOf(Hint h) {
    switch (h) {
        case Hint::Enlarged:
            return "hintEnlarged";
        case Hint::Ocr:
            return "hintOcr";
        case Hint::Dpi300:
            return "hint300";
        case Hint::Dpi600:
            return "hint600";
        case Hint::Dpi1200:
            break;
    }
    return "hint1200";
}

HintBar::HintBar(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    for (Hint h : kHints) {
        Row& row = rows_[static_cast<size_t>(h)];
        row.frame = new QFrame(this);
        row.frame->setObjectName(objectNameOf(h));
        row.frame->setFrameShape(QFrame::StyledPanel);
        row.frame->setAutoFillBackground(true);
        // Background and text colours are set together, so that the row stays readable under a
        // dark system palette. Child widgets inherit them, and Light and Dark are roles that
        // styles use for frame lines.
        QPalette pal = row.frame->palette();
        const QColor accent(38, 110, 200);
        pal.setColor(QPalette::Window, QColor(232, 241, 252));
        pal.setColor(QPalette::WindowText, QColor(25, 25, 25));
        pal.setColor(QPalette::Light, accent);
        pal.setColor(QPalette::Dark, accent);
        row.frame->setPalette(pal);

        auto* grid = new QHBoxLayout(row.frame);
        grid->setContentsMargins(10, 8, 6, 8);
        auto* mark = new Mark(row.frame);
        grid->addWidget(mark, 0, Qt::AlignTop);
        grid->addSpacing(6);
        auto* body = new QVBoxLayout;
        auto* caption = new QLabel(text(ids::HintCaption), row.frame);
        QFont bold = caption->font();
        bold.setBold(true);
        caption->setFont(bold);
        body->addWidget(caption);
        auto* label = new QLabel(text(textOf(h)), row.frame);
        label->setObjectName("text");
        label->setWordWrap(true);
        body->addWidget(label);
        row.dontShow = new QCheckBox(text(ids::DontShowAgain), row.frame);
        row.dontShow->setObjectName("dontShow");
        body->addWidget(row.dontShow);
        grid->addLayout(body, 1);
        auto* close = new CloseButton(row.frame);
        close->setObjectName("close");
        close->setToolTip(text(ids::HintClose));
        // The button has no text, so this name is what a screen reader can announce.
        close->setAccessibleName(text(ids::HintClose));
        grid->addWidget(close, 0, Qt::AlignTop);

        // The callback is tested when the box is toggled, so the owner may set it after
        // construction. The hint is captured by value because the loop variable is gone by then.
        connect(row.dontShow, &QCheckBox::toggled, this, [this, h](bool on) {
            if (onSwitchOff)
                onSwitchOff(h, on);
        });
        connect(close, &QAbstractButton::clicked, this, [this, h] {
            if (onClose)
                onClose(h);
        });
        row.frame->hide();
        column->addWidget(row.frame);
    }
}

// Rows keep the order of kHints whatever the order of the list, and duplicates make no difference.
// The off function is asked only about hints to be shown, so it may be empty only when none of
// them is.
void HintBar::showHints(const std::vector<Hint>& hints, const std::function<bool(Hint)>& off) {
    for (Hint h : kHints) {
        Row& row = rows_[static_cast<size_t>(h)];
        const bool wanted = std::find(hints.begin(), hints.end(), h) != hints.end();
        if (wanted) {
            // Without this, setting the box would emit toggled and reach onSwitchOff as if the
            // user had clicked it.
            const QSignalBlocker quiet(row.dontShow);
            row.dontShow->setChecked(off(h));
        }
        row.frame->setVisible(wanted);
    }
    setVisible(!hints.empty());
    // At once, not on the next event: the dialog sizes itself right after.
    layout()->invalidate();
    updateGeometry();
}

}  // namespace pelx::sif
