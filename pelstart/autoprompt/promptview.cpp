// The auto-prompt's skin on screen: images, painting, the highlight, mouse,
// keyboard and tooltips.

#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "desktopbar.h"
#include "logging.h"
#include "pelx/utils/resbitmap.h"
#include "pelx/utils/textmacros.h"
#include "promptmessages.h"
#include "promptwindow.h"

namespace pelx::autoprompt {

// Kind 0 holds a resource number as text, other kinds a file path. A missing image is logged and
// comes back as a null pixmap, which callers test for.
QPixmap PromptWindow::loadImage(const ResourceRef& ref) const {
    QImage image;
    if (ref.kind == 0) {
        image = LoadResourceDIBitmap(setup_.resModule, static_cast<UINT>(std::stoul(ref.value)),
                                     nullptr, nullptr, FALSE);
    } else {
        // A file; its "@2x" twin beside it serves screens of twice the density.
        const QString path = QString::fromStdString(ref.value);
        const QFileInfo info(path);
        const QString twin = info.path() + "/" + info.completeBaseName() + "@2x." + info.suffix();
        if (devicePixelRatioF() > 1.0 && QFileInfo::exists(twin) && image.load(twin))
            image.setDevicePixelRatio(2.0);
        else
            image.load(path);
    }
    if (image.isNull())
        qCWarning(lcPrompt) << "skin image missing:" << ref.kind << ref.value.c_str();
    return QPixmap::fromImage(image);
}

// Loads the three backgrounds just for their logical sizes. Placement needs them all: the floating
// size, and the bar thicknesses for snapping. One missing image keeps the prompt from showing.
bool PromptWindow::prepare() {
    for (int s = kFloating; s <= kVertical; ++s) {
        const QPixmap bg = loadImage(skins_.skins[s].background);
        if (bg.isNull())
            return prepared_ = false;
        skinSizes_[s] = bg.deviceIndependentSize().toSize();
    }
    return prepared_ = true;
}

// Loads on demand and returns at once when the skin is already there, so painting and input
// handlers can call it freely. regions_, rects_ and highlights_ are filled in step and share the
// hot spot's index.
bool PromptWindow::loadSkin(int skin) {
    if (skin == loadedSkin_)
        return true;
    unloadSkin();
    if (skin < kFloating || skin > kVertical)
        return false;
    const SkinDef& def = skins_.skins[skin];
    background_ = loadImage(def.background);
    if (background_.isNull())
        return false;
    for (const HotSpotDef& h : def.hotSpots) {
        QPixmap hl = loadImage(h.highlight);
        if (hl.isNull()) {
            // A partly filled skin is dropped, so the three lists cannot differ in length.
            unloadSkin();
            return false;
        }
        regions_.push_back(windingRegion(h.mouseCheck));
        rects_.emplace_back(h.drawLoc, hl.deviceIndependentSize().toSize());
        highlights_.push_back(std::move(hl));
    }
    // Set last: after an earlier failure it is still kNoSkin, and the next call tries again.
    loadedSkin_ = skin;
    return true;
}

void PromptWindow::unloadSkin() {
    background_ = QPixmap();
    highlights_.clear();
    regions_.clear();
    rects_.clear();
    loadedSkin_ = kNoSkin;
}

QRegion PromptWindow::skinOutline() const {
    return windingRegion(skins_.windowRegion);
}

QString PromptWindow::toolTipText(int index) const {
    const auto& spots = skins_.skins[currentSkin_].hotSpots;
    if (index < 0 || static_cast<std::size_t>(index) >= spots.size())
        return {};
    const ResourceRef& ref = spots[index].toolTip;
    std::string text = ref.value;
    // Kind 0 is a string number in the resource module, and a missing string gives an empty tip.
    // Macros are expanded in both kinds of text.
    if (ref.kind == 0)
        text = pelx::res::loadString(setup_.resModule, static_cast<UINT>(std::stoul(ref.value)))
                   .value_or("");
    return QString::fromStdString(pelx::utils::expandResourceMacros(text, setup_.resModule));
}

void PromptWindow::setHighlight(int index, bool keyboard) {
    // Set before the early return, so that the mouse reaching a spot already chosen by key takes
    // it over, and leaving the window then clears it.
    keyboardSelection_ = keyboard && index >= 0;
    if (index == highlight_)
        return;
    // The index may outlive the rectangles once the skin is unloaded, hence the range check. Just
    // the old and the new spot are repainted.
    if (highlight_ >= 0 && static_cast<std::size_t>(highlight_) < rects_.size())
        update(rects_[highlight_]);
    highlight_ = index;
    if (highlight_ >= 0 && static_cast<std::size_t>(highlight_) < rects_.size())
        update(rects_[highlight_]);
}

void PromptWindow::paintEvent(QPaintEvent*) {
    if (!loadSkin(currentSkin_))
        return;
    QPainter p(this);
    p.drawPixmap(0, 0, background_);
    const QSize bg = background_.deviceIndependentSize().toSize();
    if (currentSkin_ != kFloating) {
        // A bar longer than its art repeats the art's first column or row.
        const int dh = background_.height();
        const int dw = background_.width();
        if (width() > bg.width())
            p.drawPixmap(QRect(bg.width(), 0, width() - bg.width(), height()), background_,
                         QRect(0, 0, 1, dh));
        if (height() > bg.height())
            p.drawPixmap(QRect(0, bg.height(), width(), height() - bg.height()), background_,
                         QRect(0, 0, dw, 1));
    }
    if (highlight_ >= 0 && static_cast<std::size_t>(highlight_) < highlights_.size())
        p.drawPixmap(rects_[highlight_].topLeft(), highlights_[highlight_]);
}

void PromptWindow::mouseMoveEvent(QMouseEvent* e) {
    const QPoint global = e->globalPosition().toPoint();
    // While dragging, moves are previews (final = false): no window type, strut or saved placement
    // changes until the button is released.
    if (pressed_) {
        moving_ = true;
        const Edge zone =
            snapZone(global, currentWorkArea(), thickness(), dragStartEdge_, dragStartRect_);
        if (zone == kEdgeFloat) {
            const QSize f = skinSizes_[kFloating];
            if (currentSkin_ != kFloating) {
                // Out of a bar: the floating skin hangs centred under the cursor.
                floatAt(QPoint(global.x() - f.width() / 2, global.y()), false);
                // Later moves take the other branch and subtract this offset, so the window stays
                // centred. With a 392 wide skin and the cursor at x 1000, the window starts at
                // 804.
                grabOffset_ = QPoint(f.width() / 2, 0);
            } else {
                floatAt(global - grabOffset_, false);
            }
        } else if (zone != edge_) {
            dockAt(zone, false);
        }
        // The release handler drops a floating window here.
        dragRect_ = geometry();
        return;
    }
    if (busy_ || !loadSkin(currentSkin_))
        return;
    const int hit = hitTest(regions_, e->position().toPoint());
    // Between the spots a mouse highlight stays; it goes when the pointer leaves the window or the
    // background is pressed.
    if (hit < 0)
        return;
    setCursor(Qt::PointingHandCursor);
    setHighlight(hit, false);
}

void PromptWindow::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || busy_ || !loadSkin(currentSkin_))
        return;
    const int hit = hitTest(regions_, e->position().toPoint());
    if (hit >= 0) {
        // Set before posting, so a second click or key cannot queue another command; runHotSpot()
        // or commandDone() clears it.
        busy_ = true;
        keyboardSelection_ = false;
        PostMessage(hwnd(), APM_RUN_HOTSPOT, static_cast<WPARAM>(hit), 0);
        return;
    }
    // The background drags the window.
    setHighlight(-1, false);
    pressed_ = true;
    moving_ = false;
    grabOffset_ = e->globalPosition().toPoint() - pos();
    // The bar changes shape during the drag, so snapZone() needs the edge and rectangle from its
    // start.
    dragStartEdge_ = edge_;
    dragStartRect_ = geometry();
    dragRect_ = geometry();
}

void PromptWindow::mouseReleaseEvent(QMouseEvent* e) {
    if (!pressed_)
        return;
    pressed_ = false;
    // A press without a move was a plain click on the background: nothing is placed or saved.
    if (!moving_)
        return;
    const Edge zone = snapZone(e->globalPosition().toPoint(), currentWorkArea(), thickness(),
                               dragStartEdge_, dragStartRect_);
    if (zone == kEdgeFloat)
        floatAt(dragRect_.topLeft(), true);
    else
        dockAt(zone, true);
    moving_ = false;
}

void PromptWindow::keyPressEvent(QKeyEvent* e) {
    const bool loaded = !busy_ && loadSkin(currentSkin_);
    // Read after loadSkin(), which fills regions_; the order of these two lines matters.
    const int count = static_cast<int>(regions_.size());
    if (!loaded || count == 0) {
        // Without hot spots there is nothing to move to or run.
        if (e->key() == Qt::Key_Escape)
            SendMessage(hwnd(), WM_CLOSE, 0, 0);
        return;
    }
    switch (e->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Right:
        case Qt::Key_Down:
            // Shift reverses the arrows as well as Tab. Shift+Tab usually arrives as Key_Backtab,
            // handled below.
            setHighlight(nextHotSpot(count, highlight_, e->modifiers() & Qt::ShiftModifier), true);
            return;
        case Qt::Key_Backtab:
        case Qt::Key_Left:
        case Qt::Key_Up:
            setHighlight(nextHotSpot(count, highlight_, true), true);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // Runs the highlighted spot, whether keys or the mouse chose it.
            if (highlight_ >= 0) {
                keyboardSelection_ = false;
                busy_ = true;
                PostMessage(hwnd(), APM_RUN_HOTSPOT, static_cast<WPARAM>(highlight_), 0);
            }
            return;
        case Qt::Key_Escape:
            // The first Escape gives up a keyboard selection, the next one closes the prompt.
            if (keyboardSelection_)
                setHighlight(-1, false);
            else
                SendMessage(hwnd(), WM_CLOSE, 0, 0);
            return;
        default:
            QWidget::keyPressEvent(e);
    }
}

bool PromptWindow::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Tab moves between hot spots, not between widgets.
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            // QWidget::event() would use these keys to move the focus, so they are handled before
            // it sees them.
            keyPressEvent(k);
            return true;
        }
    }
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const int hit = loadSkin(currentSkin_) ? hitTest(regions_, help->pos()) : -1;
        if (hit < 0) {
            QToolTip::hideText();
            e->ignore();
        } else {
            // The rectangle makes Qt hide the tip once the pointer leaves the spot's bounds.
            QToolTip::showText(help->globalPos(), toolTipText(hit), this,
                               regions_[hit].boundingRect());
        }
        return true;
    }
    if (e->type() == QEvent::Leave && !keyboardSelection_) {
        // While a command is running the wait cursor must stay.
        if (!busy_)
            unsetCursor();
        setHighlight(-1, false);
    }
    return QWidget::event(e);
}

}  // namespace pelx::autoprompt
