// The page view's drawing-object selection (align, size, delete, order),
// paste of a floating picture and its merge, and page navigation.
#include <QGuiApplication>
#include <QMenu>

#include "mainframe.h"
#include "pelvwr/draw/drawbitmap.h"
#include "pelvwr/draw/drawobjlist.h"
#include "pelvwr/draw/drawtext.h"
#include "pelx/afx/app.h"
#include "pelx/afx/clipboard.h"
#include "pelx/afx/frame.h"
#include "pelx/imaging/convert.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/paint.h"
#include "pelx/imaging/transform.h"
#include "pelx/resmodule.h"
#include "pelx/viewer/viewzoom.h"
#include "viewrapp.h"
#include "viewrdoc.h"
#include "viewrids.h"
#include "viewrview.h"

using namespace pelx::viewer;
using namespace pelx::imaging;

namespace {
// Swaps opposite edges so that width and height are never negative: (50, 10, 20, 40) becomes (20,
// 10, 50, 40). The callers rely on this because a dragged or stored rectangle may have its corners
// in either order.
CRect normalisedRect(CRect r) {
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}
}  // namespace

// --- selection ---------------------------------------------------------------

bool CViewrView::IsSelected(const CDrawObj* obj) const {
    return std::find(m_selection.begin(), m_selection.end(), obj) != m_selection.end();
}

// Without add the old selection is dropped first, so a null obj with add false simply clears it.
// An object already in the list is not added twice. The order of m_selection matters later:
// OnAlign takes the first entry as its reference.
void CViewrView::Select(CDrawObj* obj, bool add) {
    if (!add) {
        // The old objects are invalidated before the list is cleared, because InvalObj adds the
        // wider margin only while IsSelected still finds them.
        for (CDrawObj* o : m_selection)
            InvalObj(o);
        m_selection.clear();
    }
    if (!obj || IsSelected(obj))
        return;
    m_selection.push_back(obj);
    // This comes after push_back so that the repainted area already includes the margin of a
    // selected object.
    InvalObj(obj);
}

// The selection is cleared without add even when the page has no object list. The rectangle is put
// in order before the conversion, so a drag may run in any direction.
void CViewrView::SelectWithinRect(const CRect& clientRect, bool add) {
    if (!add)
        ClearSelection();
    CDrawObjList* objects = PageObjects();
    if (!objects)
        return;
    const CRect r = IDrawView::ClientToDoc(normalisedRect(clientRect));
    for (CDrawObj* obj : objects->ObjectsIn(r))
        Select(obj, true);
}

void CViewrView::Deselect(CDrawObj* obj) {
    auto it = std::find(m_selection.begin(), m_selection.end(), obj);
    if (it == m_selection.end())
        return;
    // Must come before the erase: once the object is out of m_selection, InvalObj would repaint
    // the smaller area and leave the margin on screen.
    InvalObj(obj);
    m_selection.erase(it);
}

void CViewrView::ClearSelection() {
    for (CDrawObj* o : m_selection)
        InvalObj(o);
    m_selection.clear();
}

void CViewrView::InvalObj(CDrawObj* obj) {
    if (!obj || !GetPaintWidget())
        return;
    // The two corners are mapped one by one and put in order afterwards, since the stored position
    // may be reversed.
    const CPoint a = DocToClient(CPoint(obj->m_position.left, obj->m_position.top));
    const CPoint b = DocToClient(CPoint(obj->m_position.right, obj->m_position.bottom));
    CRect r = normalisedRect(CRect(a.x, a.y, b.x, b.y));
    // A selected object in an active view needs more room around it. With the final inflate by 1,
    // a client rectangle of (100, 50, 200, 80) grows to (95, 44, 206, 85); an unselected one grows
    // only to (99, 49, 201, 81).
    if (m_bActive && IsSelected(obj)) {
        r.left -= 4, r.top -= 5, r.right += 5, r.bottom += 4;
    }
    r.InflateRect(1, 1);
    // The page is centred in a larger view: client = view units - scroll + origin.
    GetPaintWidget()->update(QRect(r.left, r.top, r.Width(), r.Height()));
}

// --- align, size, delete, order -------------------------------------------------

void CViewrView::OnAlign(UINT id) {
    if (m_selection.size() < 2)
        return;
    // The object selected first is the reference and keeps its place; the loop starts at index 1
    // and adapts the others to it.
    const CRect ref = normalisedRect(m_selection.front()->m_position);
    for (std::size_t i = 1; i < m_selection.size(); ++i) {
        CDrawObj* obj = m_selection[i];
        // The floating picture is left where it is, though it can still serve as the reference
        // when it was selected first.
        if (obj == m_pFloating)
            continue;
        CRect r = normalisedRect(obj->m_position);
        obj->m_position = r;
        // Invalidates the old place, so it has to run before the new position is stored below.
        InvalObj(obj);
        const int w = r.Width(), h = r.Height();
        // The four align commands move an object and keep its size; the three size commands keep
        // its top left corner. With a reference from 10 to 60 and an object from 100 to 130,
        // ID_ALIGN_RIGHT gives 30 to 60, while ID_SAME_WIDTH gives 100 to 150.
        switch (id) {
            case ID_ALIGN_LEFT:
                r.left = ref.left, r.right = ref.left + w;
                break;
            case ID_ALIGN_RIGHT:
                r.right = ref.right, r.left = ref.right - w;
                break;
            case ID_ALIGN_TOP:
                r.top = ref.top, r.bottom = ref.top + h;
                break;
            case ID_ALIGN_BOTTOM:
                r.bottom = ref.bottom, r.top = ref.bottom - h;
                break;
            case ID_SAME_WIDTH:
                r.right = r.left + ref.Width();
                break;
            case ID_SAME_HEIGHT:
                r.bottom = r.top + ref.Height();
                break;
            case ID_SAME_SIZE:
                r.right = r.left + ref.Width(), r.bottom = r.top + ref.Height();
                break;
        }
        obj->m_position = r;
    }
    if (CViewrDoc* doc = GetDocument())
        doc->SetModifiedFlag(true);
    OnUpdate(nullptr, HINT_OBJECT_LIST, nullptr);
}

void CViewrView::OnDeleteObjects() {
    CDrawObjList* objects = PageObjects();
    if (!objects || m_selection.empty())
        return;
    OnUpdate(nullptr, HINT_OBJECT_LIST, nullptr);
    // The loop walks a copy, so a change to m_selection during the removal cannot disturb it.
    for (CDrawObj* obj : std::vector<CDrawObj*>(m_selection)) {
        // An object that is not in the current page's list is neither destroyed nor kept in
        // removed_.
        if (!objects->Remove(obj))
            continue;
        // A floating picture is destroyed at once, and m_pFloating is cleared first so that it
        // never points to a dead object. The other objects stay alive in removed_, with their page
        // number noted below.
        if (obj == m_pFloating) {
            m_pFloating = nullptr;
            obj->Destroy();
        } else {
            removed_.push_back(obj);
        }
    }
    m_nRemovedPage = GetDocument() ? GetDocument()->GetCurrentPage() : 0;
    m_selection.clear();
    if (CViewrDoc* doc = GetDocument())
        doc->SetModifiedFlag(true);
}

// The tail of the list is the front of the drawing order, so taking the object out and adding it
// again at the tail is enough. It works only with exactly one object selected.
void CViewrView::OnBringToFront() {
    CDrawObjList* objects = PageObjects();
    if (!objects || m_selection.size() != 1)
        return;
    CDrawObj* obj = m_selection.front();
    if (objects->Remove(obj))
        objects->AddTail(obj);
    InvalObj(obj);
}

// Puts the object at the head by rebuilding the list with AddTail. With A, B, C in the list and C
// selected, C is taken out, A and B are removed too, and the list is refilled as C, A, B. The
// others keep their order among themselves.
void CViewrView::OnSendToBack() {
    CDrawObjList* objects = PageObjects();
    if (!objects || m_selection.size() != 1)
        return;
    CDrawObj* obj = m_selection.front();
    if (!objects->Remove(obj))
        return;
    // A copy of the remaining pointers, because the next loop empties the list it was taken from.
    std::vector<CDrawObj*> rest(objects->begin(), objects->end());
    for (CDrawObj* o : rest)
        objects->Remove(o);
    objects->AddTail(obj);
    for (CDrawObj* o : rest)
        objects->AddTail(o);
    InvalObj(obj);
}

void CViewrView::OnUpdateDeleteObjects(CCmdUI* ui) {
    ui->Enable(!m_selection.empty() && !PanelOpen());
}

// The limit of two matches OnAlign, which needs a reference and at least one object to adapt.
void CViewrView::OnUpdateAlign(CCmdUI* ui) {
    ui->Enable(m_selection.size() >= 2 && !PanelOpen());
}

void CViewrView::OnUpdateOneSelected(CCmdUI* ui) {
    ui->Enable(m_selection.size() == 1 && !PanelOpen());
}

void CViewrView::OnUpdateUndo(CCmdUI* ui) {
    ui->Enable(CanUndo());
}

// --- paste and merge ---------------------------------------------------------------

int CViewrView::ConvertToPageFormat(ImageRecord& picture) {
    // Changes the picture in place to suit the page's image; without a page image it leaves the
    // picture alone and returns kErrNoImage.
    const ImageRecord* img = PageImage();
    return img ? matchPageDepth(picture, *img) : kErrNoImage;
}

void CViewrView::OnUpdatePaste(CCmdUI* ui) {
    // Paste is offered only with nothing selected, so a floating picture that is still selected
    // also blocks it.
    ui->Enable(!PanelOpen() && m_selection.empty() && PageImage() &&
               pelx::afx::IsClipboardImageAvailable());
}

void CViewrView::OnEditPaste() {
    // An earlier floating picture is merged first, since m_pFloating holds only one. The merge
    // also changes the page and its object list, so both are fetched after it.
    MergeFloatingPicture();
    ImageRecord* img = PageImage();
    CDrawObjList* objects = PageObjects();
    const QImage clip = pelx::afx::GetClipboardImage();
    if (!img || clip.isNull())
        return;
    ImageRecord picture;
    // The clipboard picture is converted to the page's bit depth and then matched to the page
    // image. The device image stays null if either step fails, which sends the code into the
    // fallback branch below.
    int result = fromQImage(clip, picture, img->bitsPerPixel);
    if (result == kSuccess)
        result = matchPageDepth(picture, *img);
    const QImage device = result == kSuccess ? toQImage(picture) : QImage();
    if (device.isNull() || !objects) {
        // Without an object list (or a bitmap) the picture is combined at
        // the top left at once, still undoable.
        if (result == kSuccess && !objects) {
            BeginOperation(true);
            result = combineImage(*img, 0, 0, picture);
            // combineImage changed the pixels inside the same image record, so the display cache
            // must be dropped before the update draws the page.
            displayCacheOf_ = nullptr;
            MarkModifiedAndUpdate(HINT_PALETTE);
            EndOperation(result, CONTEXT_PASTE);
            return;
        }
        // Reached when no usable picture came out; the page is untouched and only the tool state
        // and cursor are reset.
        s_nToolState = 0;
        setCursorShape(Qt::CrossCursor);
        return;
    }
    BeginOperation(true);
    auto* obj = new CDrawBitmap(CRect(0, 0, picture.width, picture.height));
    obj->SetDeviceBitmap(device);
    // The move leaves the local picture empty, so its width and height were read before this line.
    obj->m_picture = std::move(picture);
    obj->m_pDocument = dynamic_cast<IDrawDocument*>(GetDocument());
    // The factor follows the current zoom: 2.0 at zoom 50 and 0.5 at zoom 200.
    obj->Rescale(100.0f / float(m_nZoom), 1.0f);
    obj->SetBorderKind(0);
    objects->AddTail(obj);
    // The object is now reachable from the list, m_pFloating and the selection; whoever removes it
    // must clear all three.
    m_pFloating = obj;
    Select(obj, false);
    s_nToolState = 1;
    EndOperation(kSuccess, CONTEXT_PASTE);
}

// Burns a bitmap object into the page image. It returns false, with nothing changed, if there is
// no page image or obj is not a bitmap. True means that obj was taken out of the list, the
// selection and m_pFloating, and that the caller must destroy it; whether the pixels were combined
// is told only to EndOperation.
bool CViewrView::MergeFloatingPicture(CDrawObj* obj, const CRect& where) {
    ImageRecord* img = PageImage();
    auto* bitmap = dynamic_cast<CDrawBitmap*>(obj);
    if (!img || !bitmap)
        return false;
    ClearRegion(false);
    BeginOperation(true);
    const CRect r = normalisedRect(where);
    // Object positions are scaled by the zoom, so this gives image pixels: left 120 at zoom 50 is
    // pixel 240. The product is formed in 64 bits so that a large position cannot overflow.
    // m_nZoom must not be zero.
    const int x = int(int64_t(r.left) * 100 / m_nZoom), y = int(int64_t(r.top) * 100 / m_nZoom);
    ImageRecord picture;
    // Works on a copy of the stored picture, or on a conversion of m_dib when there is none, so
    // matching the depth leaves the object's own data alone.
    int result = bitmap->m_picture.allocated() ? copyImage(picture, bitmap->m_picture)
                                               : fromQImage(bitmap->m_dib, picture, 0);
    if (result == kSuccess)
        result = matchPageDepth(picture, *img);
    if (result == kSuccess)
        result = combineImage(*img, x, y, picture);
    if (CDrawObjList* objects = PageObjects())
        objects->Remove(obj);
    auto it = std::find(m_selection.begin(), m_selection.end(), obj);
    if (it != m_selection.end())
        m_selection.erase(it);
    if (obj == m_pFloating)
        m_pFloating = nullptr;
    displayCacheOf_ = nullptr;
    MarkModifiedAndUpdate(HINT_PALETTE);
    EndOperation(result, CONTEXT_MERGE);
    m_bPanMode = false;
    s_nToolState = 0;
    setCursorShape(Qt::CrossCursor);
    return true;
}

void CViewrView::MergeFloatingPicture() {
    CDrawObj* obj = m_pFloating;
    if (!obj)
        return;
    // The position is copied out because the object is taken apart from the page during the merge.
    // It is destroyed only after a true result; on false it stays in place as the floating
    // picture.
    const CRect where = obj->m_position;
    if (MergeFloatingPicture(obj, where))
        obj->Destroy();
}

// --- pages ---------------------------------------------------------------------

void CViewrView::OnUpdatePagePrev(CCmdUI* ui) {
    CViewrDoc* doc = GetDocument();
    // Pages count from 1, so page 2 is the first that has a previous one.
    ui->Enable(doc && doc->GetCurrentPage() >= 2 && !PanelOpen());
}

void CViewrView::OnUpdatePageNext(CCmdUI* ui) {
    CViewrDoc* doc = GetDocument();
    ui->Enable(doc && doc->GetCurrentPage() < doc->m_nPageCount && !PanelOpen());
}

void CViewrView::OnPagePrev() {
    goToPage(-1);
}

void CViewrView::OnPageNext() {
    goToPage(+1);
}

void CViewrView::goToPage(int delta) {
    CViewrDoc* doc = GetDocument();
    if (!doc)
        return;
    // The floating picture and the region belong to the page being left, so both are settled
    // before the page changes.
    MergeFloatingPicture();
    ClearRegion(false);
    const ImageRecord* img = PageImage();
    // The size is kept as numbers, since the image pointer may not outlive the page change.
    const int oldW = img ? img->width : 0, oldH = img ? img->height : 0;
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (frame)
        frame->BeginProgress();
    // A target outside 1 to m_nPageCount leaves the page as it is, but the progress is still ended
    // and the views still repainted.
    const int target = doc->GetCurrentPage() + delta;
    if (target >= 1 && target <= doc->m_nPageCount)
        doc->SelectPage(target);
    if (frame)
        frame->EndProgress();
    refitIfSizeChanged(oldW, oldH);
    doc->UpdateAllViews(nullptr, HINT_REPAINT);
}

void CViewrView::refitIfSizeChanged(int oldW, int oldH) {
    const ImageRecord* img = PageImage();
    // Dropped even when the size is equal, because another page has other pixels.
    displayCacheOf_ = nullptr;
    if (!img || (img->width == oldW && img->height == oldH))
        return;
    const CSize c = viewClientSize();
    // Keeps 15 units free in each direction: a client area of 815 by 615 is fitted as 800 by 600.
    // Pages of equal size skip this and keep the user's zoom.
    SetZoom(Fit(CSize(img->width, img->height), CSize(c.cx - 15, c.cy - 15)));
}

// --- context menu ---------------------------------------------------------------

namespace {
// Builds the Qt menu from the resource items and calls itself for each submenu.
void addItems(QMenu* menu, const std::vector<pelx::res::MenuItem>& items, CViewrView* view) {
    for (const auto& item : items) {
        if (item.kind == pelx::res::MenuItem::Kind::Separator) {
            menu->addSeparator();
        } else if (item.kind == pelx::res::MenuItem::Kind::Popup) {
            addItems(menu->addMenu(QString::fromStdString(item.text)), item.children, view);
        } else {
            // Cuts the text at the tab, so "Copy\tCtrl+C" shows as "Copy"; a text without a tab is
            // kept whole.
            QAction* a =
                menu->addAction(QString::fromStdString(item.text.substr(0, item.text.find('\t'))));
            // The enabled state is asked once, while the menu is built.
            CCmdUI ui(item.id);
            ui.DoUpdate(view);
            a->setEnabled(ui.m_bEnabled);
            const UINT id = item.id;
            // The id is captured by value because item is gone when the action fires. The action
            // is also the context object, so the connection ends with it.
            QObject::connect(a, &QAction::triggered, a, [view, id] {
                if (CFrameWnd* main = AfxGetMainWnd())
                    main->OnCommand(id);
                else
                    view->OnCmdMsg(id, nullptr);
            });
        }
    }
}
}  // namespace

void CViewrView::OnRButtonDown(UINT, CPoint point) {
    CDrawObjList* objects = PageObjects();
    if (!objects || PanelOpen())
        return;
    CDrawObj* obj = objects->ObjectAt(IDrawView::ClientToDoc(point), this);
    if (!obj)
        return;
    // A click on an object that is already selected keeps a multiple selection for the menu's
    // command.
    if (!IsSelected(obj))
        Select(obj, false);
    auto* bitmap = dynamic_cast<CDrawBitmap*>(obj);
    if (bitmap && bitmap->m_path.empty())
        return;  // a picture only when it has a file
    const UINT id = obj->IsKindOf(DRAW_CLASS(CDrawText)) ? IDM_TEXT_MENU : IDM_OBJECT_MENU;
    const auto menu = pelx::res::loadMenu(AfxGetResourceHandle(), id);
    if (!menu || menu->items.empty())
        return;
    QMenu popup(AfxGetMainWnd() ? AfxGetMainWnd()->GetWidget() : nullptr);
    // A resource whose first entry is a popup is unwrapped, so its children appear directly
    // instead of behind one more submenu.
    const auto& items = menu->items.front().kind == pelx::res::MenuItem::Kind::Popup
                            ? menu->items.front().children
                            : menu->items;
    addItems(&popup, items, this);
    popup.popup(GetPaintWidget()->mapToGlobal(QPoint(point.x, point.y)));
    // exec waits until the menu closes, which keeps the local QMenu alive while the user chooses.
    popup.exec();
}
