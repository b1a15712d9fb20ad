/*
 * Joins a view to a Qt scroll area: ViewWidget turns Qt events into calls on its view, which
 * draws, prints and passes unhandled commands to its document. On screen, paintNow runs
 * OnPrepareDC, then OnDraw, and finally lays the overlay image on top. CScrollView hooks into this
 * by deriving the scroll bars from the content and viewport sizes and by shifting the drawing
 * origin in OnPrepareDC. Create links the view to widget, frame and document.
 */
#include "pelx/afx/view.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include "pelx/afx/dc.h"
#include "pelx/afx/document.h"
#include "pelx/afx/frame.h"
#include "pelx/afx/ids.h"
#include "pelx/afx/printing.h"

// The Qt side of a view: paint, mouse, keys, size and focus go to the view.
class ViewWidget : public QAbstractScrollArea {
public:
    ViewWidget(CView* owner, QWidget* parent) : QAbstractScrollArea(parent), owner_(owner) {
        setFrameShape(QFrame::NoFrame);
        // Bars stay off for a plain view; CScrollView::SetScrollSizes turns them on.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFocusPolicy(Qt::StrongFocus);
        // Tracking delivers moves with no button held, and the viewport is the widget that
        // receives the mouse events.
        viewport()->setMouseTracking(true);
    }

protected:
    // Qt leaves the released button out of buttons(), so OnLButtonUp gets its flags without
    // MK_LBUTTON.
    static UINT flags(const QMouseEvent* e) {
        UINT f = 0;
        if (e->buttons() & Qt::LeftButton)
            f |= MK_LBUTTON;
        if (e->buttons() & Qt::RightButton)
            f |= MK_RBUTTON;
        if (e->modifiers() & Qt::ShiftModifier)
            f |= MK_SHIFT;
        if (e->modifiers() & Qt::ControlModifier)
            f |= MK_CONTROL;
        return f;
    }
    // The point is relative to the viewport; the scroll position is not added.
    static CPoint at(const QMouseEvent* e) {
        const QPoint p = e->position().toPoint();
        return {p.x(), p.y()};
    }
    void paintEvent(QPaintEvent* e) override { owner_->paintNow(e); }
    void mousePressEvent(QMouseEvent* e) override {
        // The view becomes active before its button handler runs, so the handler already sees the
        // frame pointing at this view.
        if (owner_->GetParentFrame())
            owner_->GetParentFrame()->SetActiveView(owner_);
        if (e->button() == Qt::LeftButton)
            owner_->OnLButtonDown(flags(e), at(e));
        else if (e->button() == Qt::RightButton)
            owner_->OnRButtonDown(flags(e), at(e));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            owner_->OnLButtonUp(flags(e), at(e));
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            owner_->OnLButtonDblClk(flags(e), at(e));
    }
    void mouseMoveEvent(QMouseEvent* e) override { owner_->OnMouseMove(flags(e), at(e)); }
    void keyPressEvent(QKeyEvent* e) override {
        // The key is passed on as the Qt::Key value, without conversion. The second argument is 1
        // for an automatic repeat and 0 for a first press. As the base class is not called, arrow
        // keys do not scroll by themselves.
        owner_->OnKeyDown(static_cast<UINT>(e->key()), static_cast<UINT>(e->isAutoRepeat()), 0);
    }
    void resizeEvent(QResizeEvent* e) override {
        QAbstractScrollArea::resizeEvent(e);
        // Reports the viewport, which excludes the space taken by visible scroll bars.
        owner_->OnSize(0, viewport()->width(), viewport()->height());
    }
    void focusInEvent(QFocusEvent* e) override {
        QAbstractScrollArea::focusInEvent(e);
        owner_->OnSetFocus();
    }
    void focusOutEvent(QFocusEvent* e) override {
        QAbstractScrollArea::focusOutEvent(e);
        owner_->OnKillFocus();
    }
    // Scrolling repaints the whole viewport, which makes OnPrepareDC set the origin anew.
    void scrollContentsBy(int, int) override { viewport()->update(); }

private:
    // Not owned. The view must outlive this widget, which is why ~CView deletes the widget itself.
    CView* owner_;
};

const CMessageMap* CView::ThisMap() {
    static const CMessageMap map = MessageMapOf<CView>(CWnd::ThisMap())
                                       .Command(ID_FILE_PRINT, &CView::OnFilePrint)
                                       .Command(ID_FILE_PRINT_DIRECT, &CView::OnFilePrintDirect)
                                       .Command(ID_FILE_PRINT_PREVIEW, &CView::OnFilePrintPreview);
    return &map;
}

CView::CView() = default;

CView::~CView() {
    // The widget goes first: it calls this view while it loses the focus.
    delete GetWidget();
    if (m_pDocument)
        m_pDocument->RemoveView(this);
    // Keeps the frame from holding a pointer to a destroyed view.
    if (m_pFrame && m_pFrame->GetActiveView() == this)
        m_pFrame->SetActiveView(nullptr);
}

QAbstractScrollArea* CView::MakeWidget(QWidget* parent) {
    return new ViewWidget(this, parent);
}

// The widget is attached first because CreateHost fails without one. A view with an empty window
// class name needs no host and succeeds at once; otherwise the result is that of CreateHost, and a
// failure there does not undo the link to the document.
bool CView::Create(QWidget* parent, CDocument* doc, CFrameWnd* frame) {
    Attach(MakeWidget(parent));
    m_pFrame = frame;
    if (doc)
        doc->AddView(this);
    // Other programs post to a view by its window (scan notices, say).
    return WindowClassName().empty() || CreateHost(WindowClassName(), "");
}

QWidget* CView::GetPaintWidget() const {
    // Qt draws the contents of a scroll area on its viewport, so the painter and the overlay size
    // must use that widget. The cast requires that the attached widget is a scroll area, as
    // MakeWidget returns.
    auto* area = static_cast<QAbstractScrollArea*>(GetWidget());
    return area ? area->viewport() : nullptr;
}

void CView::OnUpdate(CView*, LPARAM, void*) {
    Invalidate();
}

void CView::OnActivateView(bool activate, CView*, CView*) {
    if (activate && GetWidget())
        GetWidget()->setFocus();
}

void CView::OnPrepareDC(CDC*, CPrintInfo*) {}

void CView::OnKeyDown(UINT, UINT, UINT) {}

// By default a printed page uses the same drawing code as the screen.
void CView::OnPrint(CDC* dc, CPrintInfo*) {
    OnDraw(dc);
}

bool CView::OnCmdMsg(UINT id, CCmdUI* ui) {
    // The view's own handlers come first, so it can take over a command that its document also
    // handles.
    return HandleOwn(id, ui) || (m_pDocument && m_pDocument->OnCmdMsg(id, ui));
}

bool CView::DoPreparePrinting(CPrintInfo* info) {
    return pelx::afx::PreparePrinting(*this, *info);
}

void CView::OnFilePrint() {
    CPrintInfo info;
    pelx::afx::PrintView(*this, info);
}

void CView::OnFilePrintDirect() {
    CPrintInfo info;
    info.m_bDirect = true;
    info.m_strPrinterName = m_strPrinterName;
    pelx::afx::PrintView(*this, info);
}

void CView::OnFilePrintPreview() {
    pelx::afx::PrintPreview(*this);
}

// Returns an image the size of the paint widget, or 1 by 1 without one. A size change replaces it
// with a black image, so earlier outlines are lost and a reference must not be kept across a
// resize.
QImage& CView::Overlay() {
    const QSize size = GetPaintWidget() ? GetPaintWidget()->size() : QSize(1, 1);
    if (!overlay_ || overlay_->size() != size) {
        overlay_ = std::make_unique<QImage>(size, QImage::Format_RGB32);
        overlay_->fill(0);
    }
    return *overlay_;
}

void CView::PaintOverlayTo(QPainter& painter) {
    if (!overlay_)
        return;
    // Black leaves the picture as it is; an outline drawn in white shows as
    // the inverse of what is under it, as an exclusive-or on screen would.
    painter.save();
    // The overlay is in viewport pixels, so a shift made by OnPrepareDC must not move it.
    painter.resetTransform();
    // White over the colour (200, 10, 0) gives (55, 245, 255), while black subtracts nothing.
    painter.setCompositionMode(QPainter::CompositionMode_Difference);
    painter.drawImage(0, 0, *overlay_);
    painter.restore();
}

void CView::paintNow(QPaintEvent*) {
    QPainter p(GetPaintWidget());
    {
        // The inner block ends the CDC before the same painter is used for the overlay.
        CDC dc(&p, CDC::Screen);
        // A null info marks drawing on screen; CScrollView applies its scroll offset only in that
        // case.
        OnPrepareDC(&dc, nullptr);
        OnDraw(&dc);
    }
    PaintOverlayTo(p);
}

// Scroll view.

void CScrollView::SetScrollSizes(int, CSize total, CSize page, CSize line) {
    total_ = total;
    // A width of 0 selects the defaults for both directions, a tenth of the total here and a
    // hundredth for a line. A total of 2000 by 50 gives a page of 200 by 5 and a line of 20 by 1.
    page_ = page.cx > 0 ? page : CSize(total.cx / 10, total.cy / 10);
    line_ = line.cx > 0 ? line : CSize(std::max(1, total.cx / 100), std::max(1, total.cy / 100));
    // The bars belong to the widget, so Create must have run before this.
    auto* area = static_cast<QAbstractScrollArea*>(GetWidget());
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    updateBars();
}

void CScrollView::updateBars() {
    auto* area = static_cast<QAbstractScrollArea*>(GetWidget());
    if (!area)
        return;
    const QSize vp = area->viewport()->size();
    // The range stops where the end of the content meets the edge: a total of 1000 in a viewport
    // of 300 scrolls from 0 to 700. Content that fits gets a range of 0, and its bar stays hidden.
    area->horizontalScrollBar()->setRange(0, std::max(0, total_.cx - vp.width()));
    area->verticalScrollBar()->setRange(0, std::max(0, total_.cy - vp.height()));
    area->horizontalScrollBar()->setPageStep(std::max(1, page_.cx));
    area->verticalScrollBar()->setPageStep(std::max(1, page_.cy));
    area->horizontalScrollBar()->setSingleStep(std::max(1, line_.cx));
    area->verticalScrollBar()->setSingleStep(std::max(1, line_.cy));
}

CPoint CScrollView::GetScrollPosition() const {
    auto* area = static_cast<QAbstractScrollArea*>(GetWidget());
    return {area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()};
}

void CScrollView::ScrollToPosition(CPoint pos) {
    auto* area = static_cast<QAbstractScrollArea*>(GetWidget());
    area->horizontalScrollBar()->setValue(pos.x);
    area->verticalScrollBar()->setValue(pos.y);
}

void CScrollView::OnPrepareDC(CDC* dc, CPrintInfo* info) {
    if (!info) {
        const CPoint p = GetScrollPosition();
        // At scroll position (0, 120) the origin becomes (0, -120), which brings the content at y
        // 120 to the top. When printing, the origin is left alone.
        dc->SetViewportOrg(-p.x, -p.y);
    }
}

void CScrollView::OnSize(UINT, int, int) {
    // The ranges depend on the viewport size, so they are worked out again after a resize.
    updateBars();
}
