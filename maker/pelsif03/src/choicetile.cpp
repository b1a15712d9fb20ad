/*
 * Draws and runs one tile of an exclusive row as a checkable button. Its size follows from the
 * font: pictureSize and nameWidth feed sizeHint, and paintEvent lays out with the same constants,
 * so a change to the layout must be made in both. Checking a tile unchecks its siblings through
 * auto-exclusivity, and the toggled signal then adjusts each tile's focus policy. Arrow keys are
 * handled here, other keys go to the base class.
 */
#include "choicetile.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace pelx::sif {
namespace {

constexpr int kPad = 10;
constexpr int kGap = 8;
constexpr int kTextLines = 2;
constexpr int kTextInset = 4;  // text to card edge
constexpr int kFrame = 3;      // card edge to widget edge (focus ring)

}  // namespace

ChoiceTile::ChoiceTile(Picture picture, const QString& name, QWidget* parent)
    : QAbstractButton(parent), picture_(picture) {
    setText(name);
    setCheckable(true);
    setAutoExclusive(true);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::ClickFocus);
    // Only the checked tile takes Tab focus; the others can still be focused by a click. The
    // policy set above fits the unchecked state a new tile starts in.
    connect(this, &QAbstractButton::toggled, this,
            [this](bool on) { setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus); });
    // remove changes the string in place, hence the copy; the accessible name must not contain the
    // mnemonic mark.
    QString plain = name;
    setAccessibleName(plain.remove('&'));
}

QSize ChoiceTile::pictureSize() const {
    // In font units, so the picture grows with the text.
    const int h = fontMetrics().height() * 4;
    // Multiplying before dividing matters in integers: a font height of 16 gives h = 64 and a
    // width of 256 / 3 = 85, whereas 4 / 3 taken first would be 1.
    return {h * 4 / 3, h};
}

// Measured in bold because paintEvent draws the name in bold; the plain font would give too small
// a width.
int ChoiceTile::nameWidth() const {
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    constexpr int flags = Qt::TextWordWrap | Qt::TextShowMnemonic;
    // The narrowest width at which the name takes at most two lines.
    int width = fm.horizontalAdvance(QString(text()).remove('&')) / kTextLines;
    // Wrapping happens between words, so the width may not fall below that of the longest word.
    for (const QString& word : QString(text()).remove('&').split(' '))
        width = qMax(width, fm.horizontalAdvance(word));
    // Half the total length is only a lower bound, since words rarely divide evenly over two
    // lines. The tall rectangle leaves the height free, so the loop widens until the wrapped text
    // fits.
    while (fm.boundingRect(QRect(0, 0, width, 10000), flags, text()).height() >
           kTextLines * fm.lineSpacing())
        width += 2;
    return width;
}

QSize ChoiceTile::sizeHint() const {
    const QSize pic = pictureSize();
    // The wider of picture and name decides, each with its own margin; the frame on both sides is
    // added last.
    const int width = qMax(pic.width() + 2 * kPad, nameWidth() + 2 * kTextInset + 5) + 2 * kFrame;
    QFont bold = font();
    bold.setBold(true);
    const int height = kFrame + kPad + pic.height() + kGap +
                       kTextLines * QFontMetrics(bold).lineSpacing() + kPad + kFrame;
    return {width, height};
}

// Moves the choice one tile without wrapping: Left on the first tile or Right on the last changes
// nothing, yet the event is accepted so that it does not travel on to the parent. The tile needs a
// parent, and neighbours follow the order of the parent's child list, which has to match the order
// on screen.
void ChoiceTile::keyPressEvent(QKeyEvent* event) {
    int step = 0;
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            step = -1;
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            step = 1;
            break;
        default:
            QAbstractButton::keyPressEvent(event);
            return;
    }
    // Done here rather than by the base class, which follows the
    // application's focus: a dialog worked from another program's keyboard
    // messages may not have it.
    const QList<ChoiceTile*> row =
        parentWidget()->findChildren<ChoiceTile*>(Qt::FindDirectChildrenOnly);
    const qsizetype next = row.indexOf(this) + step;
    if (next >= 0 && next < row.size()) {
        // Checking comes before focusing, so the new tile already has the strong focus policy when
        // focus reaches it.
        row[next]->setChecked(true);
        row[next]->setFocus(Qt::TabFocusReason);
    }
    event->accept();
}

void ChoiceTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const QColor accent = pal.color(QPalette::Highlight);
    // The inset is 2.5, so the checked tile's 2 pixel pen covers 1.5 to 3.5 from the edge and
    // stays clear of the focus ring, which covers 0 to 1.
    const QRectF card =
        QRectF(rect()).adjusted(kFrame - 0.5, kFrame - 0.5, 0.5 - kFrame, 0.5 - kFrame);
    const qreal radius = 8;

    QColor fill = pal.color(QPalette::Base);
    if (isChecked())
        fill = QColor::fromRgbF(accent.redF(), accent.greenF(), accent.blueF(), 0.12);
    else if (underMouse() && isEnabled())
        fill = pal.color(QPalette::AlternateBase);
    p.setBrush(fill);
    p.setPen(isChecked() ? QPen(accent, 2) : QPen(pal.color(QPalette::Mid), 1));
    p.drawRoundedRect(card, radius, radius);
    if (hasFocus()) {
        QPen focus(accent, 1, Qt::DashLine);
        p.setPen(focus);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius + 2, radius + 2);
    }

    const QSize pic = pictureSize();
    QRectF picRect(0, card.top() + kPad, pic.width(), pic.height());
    picRect.moveLeft(card.center().x() - pic.width() / 2.0);
    paintPicture(p, picRect, picture_);

    if (isChecked()) {  // a tick badge, so the choice does not rest on colour alone
        // The badge scales with the font, and the tick's points are fractions of its diameter, so
        // both keep their shape at any size.
        const qreal d = fontMetrics().height() * 1.1;
        const QRectF badge(card.right() - d - 5, card.top() + 5, d, d);
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawEllipse(badge);
        QPainterPath tick;
        tick.moveTo(badge.left() + d * 0.27, badge.top() + d * 0.52);
        tick.lineTo(badge.left() + d * 0.44, badge.top() + d * 0.70);
        tick.lineTo(badge.left() + d * 0.75, badge.top() + d * 0.33);
        p.setPen(QPen(pal.color(QPalette::HighlightedText), d * 0.12, Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }

    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    // Asks for the Active group explicitly, so the name keeps its normal colour when the window is
    // inactive.
    p.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    const QRectF textRect(card.left() + kTextInset, picRect.bottom() + kGap,
                          card.width() - 2 * kTextInset,
                          kTextLines * QFontMetrics(bold).lineSpacing());
    p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic,
               text());
}

}  // namespace pelx::sif
