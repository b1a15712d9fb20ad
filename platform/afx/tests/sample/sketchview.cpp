/*
 * Draws the document's shapes on screen, paper and clipboard image, and turns mouse drags into new
 * shapes. A drag runs from button down through moves to button up, sharing dragging_, anchor_ and
 * band_; the finished band goes to the document's AddShape, whose update comes back to OnUpdate.
 * Mouse points are in window coordinates and shapes in document coordinates, so the scroll
 * position is added on the way in and subtracted when repainting.
 */
#include <QImage>

#include "pelx/afx/clipboard.h"
#include "pelx/afx/dc.h"
#include "pelx/afx/ids.h"
#include "sketch.h"

namespace sketch {

const CMessageMap* CSketchView::ThisMap() {
    static const CMessageMap map = MessageMapOf<CSketchView>(CView::ThisMap())
                                       .Command(ID_SHAPE_SIZE, &CSketchView::OnShapeSize)
                                       .Command(ID_EDIT_COPY, &CSketchView::OnEditCopy)
                                       .UpdateUI(ID_SHAPE_SIZE, &CSketchView::OnUpdateNeedsShapes)
                                       .UpdateUI(ID_EDIT_COPY, &CSketchView::OnUpdateNeedsShapes)
                                       .UpdateUI(ID_FILE_PRINT, &CSketchView::OnUpdateNeedsShapes)
                                       .Message(SKM_ADD_RECT, &CSketchView::OnAddRect);
    return &map;
}

namespace {
// Draws at most count shapes from index first and stops at the end of the list, so page 1 of an
// empty document draws none. The old pen and brush are put back after each shape.
void drawShapes(CDC* dc, const CSketchDoc& doc, size_t first, size_t count) {
    for (size_t i = first; i < doc.shapes.size() && i < first + count; ++i) {
        const Shape& s = doc.shapes[i];
        const COLORREF line = s.kind == Shape::Rect ? RGB(30, 111, 163) : RGB(178, 59, 50);
        const COLORREF fill = s.kind == Shape::Rect ? RGB(159, 211, 240) : RGB(243, 166, 160);
        const CPen oldPen = dc->SelectObject(CPen(PS_SOLID, doc.penWidth, line));
        const CBrush oldBrush = dc->SelectObject(s.filled ? CBrush(fill) : CBrush::Null());
        if (s.kind == Shape::Rect)
            dc->Rectangle(s.rect);
        else
            dc->Ellipse(s.rect.left, s.rect.top, s.rect.right, s.rect.bottom);
        dc->SelectObject(oldPen);
        dc->SelectObject(oldBrush);
    }
}
}  // namespace

void CSketchView::OnDraw(CDC* dc) {
    CSketchDoc* doc = GetDocument();
    const CSize total = GetTotalSize();
    // Whitens at least 2000 by 2000, even when the scroll size is smaller, such as 800 by 1000.
    dc->FillSolidRect({0, 0, std::max(total.cx, 2000), std::max(total.cy, 2000)},
                      RGB(255, 255, 255));
    if (doc)
        drawShapes(dc, *doc, 0, doc->shapes.size());
}

void CSketchView::OnInitialUpdate() {
    SetScrollSizes(MM_TEXT, CSize(800, 1000), CSize(200, 200), CSize(10, 10));
    CScrollView::OnInitialUpdate();
}

void CSketchView::OnUpdate(CView* sender, LPARAM hint, void* object) {
    ++updates;
    if (hint == HINT_SHAPE_ADDED && object) {
        // Only the new shape's area needs painting.
        const CRect r = static_cast<Shape*>(object)->rect;
        const CPoint at = GetScrollPosition();
        // With the view scrolled down by 30, a shape at (170, 40, 330, 150) repaints from (170,
        // 10), 161 wide and 111 high.
        GetPaintWidget()->update(r.left - at.x, r.top - at.y, r.Width() + 1, r.Height() + 1);
        return;
    }
    CScrollView::OnUpdate(sender, hint, object);
}

void CSketchView::drawBand() {
    CClientDC dc(this);
    dc.DrawFocusRect(band_);
}

void CSketchView::OnLButtonDown(UINT, CPoint p) {
    dragging_ = true;
    anchor_ = p;
    band_ = CRect(p.x, p.y, p.x, p.y);
}

void CSketchView::OnMouseMove(UINT, CPoint p) {
    if (!dragging_)
        return;
    // Must run before band_ changes, since only the same rectangle drawn twice cancels out.
    drawBand();  // off
    band_ = CRect(anchor_.x, anchor_.y, p.x, p.y);
    // Dragging up and left from (100, 80) to (60, 50) gives (60, 50, 100, 80), so width and height
    // stay positive.
    band_.NormalizeRect();
    drawBand();  // on
}

void CSketchView::OnLButtonUp(UINT, CPoint) {
    if (!dragging_)
        return;
    // Takes the last band off the screen before the shape itself is painted.
    drawBand();
    dragging_ = false;
    // A click or a band 2 pixels wide or high adds nothing; both sides need at least 3.
    if (band_.Width() > 2 && band_.Height() > 2 && GetDocument()) {
        CRect r = band_;
        const CPoint at = GetScrollPosition();
        r.OffsetRect(at.x, at.y);
        GetDocument()->AddShape({GetDocument()->current, r, true});
    }
}

// One shape a page, drawn at its place from the page's margin.
bool CSketchView::OnPreparePrinting(CPrintInfo* info) {
    const UINT pages = GetDocument() ? static_cast<UINT>(GetDocument()->shapes.size()) : 0;
    // An empty document still gets one page, with the title alone.
    info->SetMaxPage(std::max<UINT>(pages, 1));
    printedPages.clear();
    return DoPreparePrinting(info);
}

void CSketchView::OnPrint(CDC* dc, CPrintInfo* info) {
    printedPages.push_back(info->m_nCurPage);
    // Pages count from 1, so the default of 0 cancels nothing. The cancelled page is already in
    // printedPages and is still drawn below.
    if (info->m_nCurPage == cancelAtPage) {
        info->m_bCancelled = true;
        info->m_bContinuePrinting = false;
    }
    CSketchDoc* doc = GetDocument();
    // Screen pixels to printer dots, so a shape prints at its screen size.
    const int dpi = dc->GetDeviceCaps(LOGPIXELSX);
    // 96 units map to one inch of dots: at 600 dpi a shape 120 wide prints 750 dots wide.
    dc->SetWindowExt(96, 96);
    dc->SetViewportExt(dpi, dpi);
    // The negative origin moves everything in by the margin: with 10, document point 0 lands 10
    // units from the edge.
    dc->SetWindowOrg(-doc->margin, -doc->margin);
    CRect title(0, 0, 600, 30);
    dc->DrawText(doc->header + " - page " + std::to_string(info->m_nCurPage), &title,
                 DT_LEFT | DT_SINGLELINE);
    drawShapes(dc, *doc, info->m_nCurPage - 1, 1);
}

// Edits the last shape, so the list must not be empty; OnUpdateNeedsShapes disables the command
// when it is. The dialog works on a copy, and cancelling changes nothing.
void CSketchView::OnShapeSize() {
    CSketchDoc* doc = GetDocument();
    CShapeDialog dlg;
    dlg.shape = doc->shapes.back();
    if (dlg.DoModal() == 1) {
        doc->shapes.back() = dlg.shape;
        doc->SetModifiedFlag();
        doc->UpdateAllViews(nullptr);
    }
}

void CSketchView::OnEditCopy() {
    // Copies a fixed 400 by 300 area from the drawing's origin; shapes beyond it are cut off.
    QImage image(400, 300, QImage::Format_RGB32);
    {
        // The inner scope ends the DC before the image is handed to the clipboard.
        CImageDC dc(&image);
        OnDraw(&dc);
    }
    pelx::afx::SetClipboardImage(image);
}

LRESULT CSketchView::OnAddRect(WPARAM x, LPARAM y) {
    if (!GetDocument())
        return 0;
    const int l = static_cast<int>(x), t = static_cast<int>(y);
    // The point is taken as document coordinates, with no scroll offset: (5, 7) gives (5, 7, 45,
    // 37). The sender gets 1 when a shape was added and 0 without a document.
    GetDocument()->AddShape({Shape::Rect, {l, t, l + 40, t + 30}, true});
    return 1;
}

// Shared by the size, copy and print commands.
void CSketchView::OnUpdateNeedsShapes(CCmdUI* ui) {
    ui->Enable(GetDocument() && !GetDocument()->shapes.empty());
}

}  // namespace sketch
