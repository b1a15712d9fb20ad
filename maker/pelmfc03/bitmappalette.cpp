/*
 * Provides a push button drawn from a strip of state pictures and a window that shows one image,
 * both as Qt widgets behind CWnd wrappers. Create, or Attach for the image window, builds the
 * private widget and binds it to the wrapper. The other wrapper methods cast GetWidget() back to
 * that private type, so they may be called only after one of these has succeeded.
 */
#include "pelmfc03/bitmappalette.h"

#include <QLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QVariant>

namespace {

class PaletteButton : public QAbstractButton {
public:
    // At least one state is enforced because the strip's width is divided by this count.
    PaletteButton(QWidget* parent, QImage strip, int states)
        : QAbstractButton(parent), strip_(std::move(strip)), states_(std::max(1, states)) {}
    // Cuts one frame out of the horizontal strip: with 96 pixels and 4 states each frame is 24
    // wide, and state 2 starts at x = 48. A state the strip lacks falls back to frame 0.
    QImage state(int s) const {
        if (s >= states_ || strip_.isNull())
            s = 0;
        const int w = strip_.width() / states_;
        return strip_.copy(s * w, 0, w, strip_.height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The order of the tests sets the priority: disabled beats pressed or checked, which beats
        // focus.
        int s = 0;
        if (!isEnabled())
            s = 3;
        else if (isDown() || isChecked())
            s = 1;
        else if (hasFocus())
            s = 2;
        p.drawImage(rect(), state(s));
        // A strip with fewer than three states has no focus frame, so a dotted outline stands in
        // for it.
        if (hasFocus() && states_ < 3) {
            p.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
            p.drawRect(rect().adjusted(1, 1, -2, -2));
        }
    }
    QSize sizeHint() const override {
        return strip_.isNull() ? QSize(24, 24) : QSize(strip_.width() / states_, strip_.height());
    }

private:
    QImage strip_;
    int states_;
};

class PaletteWindow : public QWidget {
public:
    PaletteWindow(QWidget* parent, DWORD style) : QWidget(parent), style_(style) {}
    void set(const QImage& img) {
        image_ = img;
        update();
    }
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (image_.isNull())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Any style other than stretch or fit keeps the image's own size, and the widget clips
        // what is too large. Fitting 200x100 into 100x100 gives 100x50, centred with 25 pixels
        // free above and below.
        QSize size = image_.size();
        if (style_ == BPW_STRETCH)
            size = this->size();
        else if (style_ == BPW_FIT)
            size.scale(this->size(), Qt::KeepAspectRatio);
        QRect r(QPoint(), size);
        r.moveCenter(rect().center());
        p.drawImage(r, image_);
    }

private:
    DWORD style_;
    QImage image_;
};

}  // namespace

bool CBitmapPaletteButton::Create(const CRect& rect, QWidget* parent, UINT id, const QImage& strip,
                                  int states) {
    auto* b = new PaletteButton(parent, strip, states);
    b->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    b->setFocusPolicy(Qt::StrongFocus);
    CWnd::Attach(b);
    SetDlgCtrlID(b, static_cast<int>(id));
    b->show();
    return true;
}

QAbstractButton* CBitmapPaletteButton::GetButton() const {
    return static_cast<QAbstractButton*>(GetWidget());
}

void CBitmapPaletteButton::SetCheck(bool checked) {
    // Qt ignores setChecked on a button that is not checkable. The button stays checkable
    // afterwards, so clicks toggle it from then on.
    GetButton()->setCheckable(true);
    GetButton()->setChecked(checked);
}

bool CBitmapPaletteButton::GetCheck() const {
    return GetButton()->isChecked();
}

QImage CBitmapPaletteButton::StateImage(int state) const {
    return static_cast<PaletteButton*>(GetWidget())->state(state);
}

bool CBitmapPaletteWnd::Create(const CRect& rect, QWidget* parent, UINT id, DWORD style) {
    auto* w = new PaletteWindow(parent, style);
    w->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    CWnd::Attach(w);
    SetDlgCtrlID(w, static_cast<int>(id));
    w->show();
    return true;
}

// Puts an image window in the place of an existing control, which stays hidden under its parent
// and is not deleted. Fails for a null control or one without a parent.
bool CBitmapPaletteWnd::Attach(QWidget* control, DWORD style) {
    if (!control || !control->parentWidget())
        return false;
    const QRect g = control->geometry();
    const int id = GetDlgCtrlID(control);
    QWidget* parent = control->parentWidget();
    auto* w = new PaletteWindow(parent, style);
    // replaceWidget hands back the old layout item, which the caller owns, or null if the control
    // was not in the layout; deleting null does nothing.
    if (parent->layout())
        delete parent->layout()->replaceWidget(control, w);
    else
        w->setGeometry(g);
    control->hide();
    // The old control gives up its id so that a lookup by id finds only the new window.
    SetDlgCtrlID(control, 0);
    CWnd::Attach(w);
    SetDlgCtrlID(w, id);
    w->show();
    return true;
}

void CBitmapPaletteWnd::SetBitmap(const QImage& image) {
    static_cast<PaletteWindow*>(GetWidget())->set(image);
}

const QImage& CBitmapPaletteWnd::GetBitmap() const {
    return static_cast<PaletteWindow*>(GetWidget())->image();
}
