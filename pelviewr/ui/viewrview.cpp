/*
 * Shows one page image in a scrolling window, with its drawing objects on top, and handles zoom,
 * view commands, the side panel and printing. A zoom change sets m_nZoom, from which
 * recalcPageRect derives m_rectPage; scrolling, coordinate conversion and painting all work from
 * these two, so they must change together. Three coordinate systems are in use: image pixels, view
 * units (the zoomed page) and client pixels (view units less the scroll position, plus the
 * centring offset). Commands go to the view's own table first, then to the registered command
 * targets, then to the document. Painting of small pages goes through a cached reduced image,
 * which OnUpdate invalidates when the page changes.
 */
#include "viewrview.h"

#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "mainframe.h"
#include "pelvwr/draw/drawobjlist.h"
#include "pelx/afx/dc.h"
#include "pelx/afx/ids.h"
#include "pelx/afx/printinfo.h"
#include "pelx/afx/printing.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/paint.h"
#include "pelx/viewer/greyreduction.h"
#include "pelx/viewer/runmode.h"
#include "pelx/viewer/viewzoom.h"
#include "pelx/win/messages.h"
#include "viewrapp.h"
#include "viewrcommands.h"
#include "viewrdoc.h"
#include "viewrids.h"

using namespace pelx::viewer;
using pelx::imaging::ImageRecord;

// Shared by all views, so choosing a tool in one page window affects the others too.
int CViewrView::s_nToolState = 0;

// The table is built on the first call and shared by all views. It is chained to the scroll view's
// table. The image commands are registered as ranges, some of them one id long, so that they can
// share OnImageCommand.
const CMessageMap* CViewrView::ThisMap() {
    static const CMessageMap map =
        MessageMapOf<CViewrView>(CScrollView::ThisMap())
            .Command(ID_VIEW_FIT, &CViewrView::OnViewFit)
            .Command(ID_ZOOM_IN, &CViewrView::OnZoomIn)
            .Command(ID_ZOOM_OUT, &CViewrView::OnZoomOut)
            .Command(ID_FIT_WIDTH, &CViewrView::OnFitWidth)
            .Command(ID_TRUE_SIZE, &CViewrView::OnTrueSize)
            .Command(ID_ZOOM_100, &CViewrView::OnZoom100)
            .Command(ID_ZOOM_DIALOG, &CViewrView::OnZoomDialog)
            .Command(ID_FIT_WINDOW, &CViewrView::OnFitInWindow)
            .Command(ID_FIT_FRAME, &CViewrView::OnFitFrame)
            .Command(ID_TRANSITIONS, &CViewrView::OnTransitions)
            .Command(ID_PAGE_PREV, &CViewrView::OnPagePrev)
            .Command(ID_PAGE_NEXT, &CViewrView::OnPageNext)
            .Command(ID_SELECT_ALL, &CViewrView::OnSelectAll)
            .Command(ID_PAN_MODE, &CViewrView::OnPanMode)
            .Command(ID_REGION_MODE, &CViewrView::OnRegionMode)
            .Command(ID_TOOL_NONE, &CViewrView::OnToolNone)
            .Command(ID_DELETE_OBJECTS, &CViewrView::OnDeleteObjects)
            .CommandRange(ID_ALIGN_LEFT, ID_SAME_SIZE, &CViewrView::OnAlign)
            .Command(ID_BRING_TO_FRONT, &CViewrView::OnBringToFront)
            .Command(ID_SEND_TO_BACK, &CViewrView::OnSendToBack)
            .CommandRange(ID_FLIP, ID_MIRROR, &CViewrView::OnImageCommand)
            .CommandRange(ID_ROTATE_90, ID_ROTATE_270, &CViewrView::OnImageCommand)
            .CommandRange(ID_GREY_SCALE, ID_GREY_SCALE, &CViewrView::OnImageCommand)
            .CommandRange(ID_DESPECKLE, ID_DESPECKLE, &CViewrView::OnImageCommand)
            .CommandRange(ID_AUTO_LEVEL, ID_AUTO_LEVEL, &CViewrView::OnImageCommand)
            .Command(ID_EDIT_COPY, &CViewrView::OnEditCopy)
            .Command(ID_EDIT_CUT, &CViewrView::OnEditCut)
            .Command(ID_EDIT_PASTE, &CViewrView::OnEditPaste)
            .Command(ID_CROP, &CViewrView::OnCrop)
            .Command(ID_EDIT_UNDO, &CViewrView::OnEditUndo)
            .Command(ID_FAX_PREVIEW_CLOSE, &CViewrView::OnFaxPreviewClose)
            .Command(ID_NOTHING, &CViewrView::OnViewFit)
            .Command(ID_FILE_PRINT_DIRECT, &CViewrView::OnFilePrintDirect)
            .UpdateUI(ID_ZOOM_IN, &CViewrView::OnUpdateNoPanel)
            .UpdateUI(ID_ZOOM_OUT, &CViewrView::OnUpdateNoPanel)
            .UpdateUI(ID_FIT_WINDOW, &CViewrView::OnUpdateNoPanel)
            .UpdateUI(ID_SELECT_ALL, &CViewrView::OnUpdateNoPanel)
            .UpdateUI(ID_PAGE_PREV, &CViewrView::OnUpdatePagePrev)
            .UpdateUI(ID_PAGE_NEXT, &CViewrView::OnUpdatePageNext)
            .UpdateUI(ID_PAN_MODE, &CViewrView::OnUpdatePanMode)
            .UpdateUI(ID_REGION_MODE, &CViewrView::OnUpdateRegionMode)
            .UpdateUI(ID_TOOL_NONE, &CViewrView::OnUpdateToolNone)
            .UpdateUI(ID_DELETE_OBJECTS, &CViewrView::OnUpdateDeleteObjects)
            .UpdateUIRange(ID_ALIGN_LEFT, ID_SAME_SIZE, &CViewrView::OnUpdateAlign)
            .UpdateUI(ID_BRING_TO_FRONT, &CViewrView::OnUpdateOneSelected)
            .UpdateUI(ID_SEND_TO_BACK, &CViewrView::OnUpdateOneSelected)
            .UpdateUI(ID_ROTATE_90, &CViewrView::OnUpdateRotate)
            .UpdateUI(ID_ROTATE_270, &CViewrView::OnUpdateRotate)
            .UpdateUI(ID_DESPECKLE, &CViewrView::OnUpdateDespeckle)
            .UpdateUI(ID_EDIT_COPY, &CViewrView::OnUpdateCopy)
            .UpdateUI(ID_EDIT_CUT, &CViewrView::OnUpdateCopy)
            .UpdateUI(ID_CROP, &CViewrView::OnUpdateCopy)
            .UpdateUI(ID_EDIT_PASTE, &CViewrView::OnUpdatePaste)
            .UpdateUI(ID_EDIT_UNDO, &CViewrView::OnUpdateUndo)
            .UpdateUI(ID_PANE_MEASURE, &CViewrView::OnUpdatePane)
            .Command(ID_SCAN_STOP, &CViewrView::OnScanStop)
            .Command(ID_SCAN_CANCEL, &CViewrView::OnScanCancel)
            .UpdateUI(ID_SCAN_STOP, &CViewrView::OnUpdateScanCommand)
            .UpdateUI(ID_SCAN_CANCEL, &CViewrView::OnUpdateScanCommand)
            .Message(WM_TIMER, &CViewrView::OnTimer)
            .Message(WM_VIEW_PALETTE, &CViewrView::OnPaletteMessage)
            .Message(WM_VIEWER_SCAN_SETUP, &CViewrView::OnScanSetup)
            .Message(WM_COPYDATA, &CViewrView::OnCopyData)
            .Message(WM_VIEWER_SCAN_DIALOG, &CViewrView::OnScanDialog)
            .Message(WM_VIEWER_SCAN_ACQUIRE, &CViewrView::OnScanAcquire)
            .Message(WM_VIEWER_SCAN_NOTIFY, &CViewrView::OnScanNotify);
    return &map;
}

CViewrView::CViewrView() = default;

CViewrView::~CViewrView() {
    stopAnts();
}

// The cast is unchecked: this view must be attached to a CViewrDoc. A view without a document
// gives null, which callers test for.
CViewrDoc* CViewrView::GetDocument() const {
    return static_cast<CViewrDoc*>(m_pDocument);
}

// --- command routing ---------------------------------------------------------

std::vector<std::unique_ptr<CCmdTarget>>& CViewrView::areaTargets() {
    // The targets are made on first use. The flag is set before the loop so that a factory that
    // routes a command back to this view does not start the building again, and so that an empty
    // result is not retried. A factory may return null to add nothing.
    if (!areasMade_) {
        areasMade_ = true;
        for (ViewCommandFactory f : RegisteredViewCommands())
            if (auto t = f(*this))
                areas_.push_back(std::move(t));
    }
    return areas_;
}

bool CViewrView::OnCmdMsg(UINT id, CCmdUI* ui) {
    // The first taker ends the search, so an entry in the view's own table hides the same id in a
    // command target or in the document.
    if (HandleOwn(id, ui))
        return true;
    for (auto& t : areaTargets())
        if (t->OnCmdMsg(id, ui))
            return true;
    return m_pDocument && m_pDocument->OnCmdMsg(id, ui);
}

// --- the document's page -------------------------------------------------------

ImageRecord* CViewrView::PageImage() const {
    CViewrDoc* doc = GetDocument();
    ImageRecord* image = doc ? doc->CurrentImage() : nullptr;
    // A record without allocated pixels counts as no page, so callers need a single null test
    // before they read width, height or pixels.
    return image && image->allocated() ? image : nullptr;
}

CDrawObjList* CViewrView::PageObjects() const {
    CViewrDoc* doc = GetDocument();
    return doc ? doc->CurrentObjects() : nullptr;
}

// --- zoom ----------------------------------------------------------------------

namespace {
// The kit's display options from the viewer's settings.
uint32_t displayOptionsFromSettings() {
    using namespace pelx::imaging;
    uint32_t o = 0;
    if (auto* app = ViewrApp()) {
        if (app->m_nSecondDisplay)
            o |= kDisplaySmooth;
        // Grey and black exclude each other; any other setting adds neither option.
        if (app->m_settings.blackWhiteView == kBwGray)
            o |= kDisplayGrayView;
        else if (app->m_settings.blackWhiteView == kBwBlack)
            o |= kDisplayBlackView;
        if (app->m_settings.paletteMode == 0)
            o |= kDisplayFixedPalette;
    } else {
        o = kDisplaySmooth;
    }
    return o;
}

CMainFrame* mainFrame() {
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}
}  // namespace

int CViewrView::Fit(CSize page, CSize client) const {
    return fitZoom(page.cx, page.cy, client.cx, client.cy);
}

// The stepping and view-fit commands come through here and get the clampZoom limits as well. The
// dialog, 100 percent, true size and fit-width commands call ApplyZoom directly and get its limits
// alone.
void CViewrView::SetZoom(int percent) {
    ApplyZoom(clampZoom(percent));
}

// All zoom changes end here. The order matters: the zoom is limited first, then the page rectangle
// is computed from it, and afterZoom scrolls by that rectangle.
void CViewrView::ApplyZoom(int percent) {
    const int old = m_nZoom;
    percent = clampApplyZoom(percent);
    // A large page may allow less zoom than the general limit, since its scaled size has to stay
    // within the coordinate range.
    if (const ImageRecord* img = PageImage())
        percent = limitZoomToCoordinates(img->width, img->height, percent);
    m_nZoom = percent;
    // The objects are told the new and the old number of image pixels per view unit. Going from 50
    // to 200 percent passes 0.5 and 2.0. An unchanged zoom must not rescale them.
    if (CViewrDoc* doc = GetDocument(); doc && old != m_nZoom)
        if (CDrawObjList* objects = PageObjects())
            objects->Rescale(100.0f / float(m_nZoom), 100.0f / float(old));
    // The marching outline is stopped while the geometry changes and started again below if there
    // is still a region.
    stopAnts();
    recalcPageRect();
    afterZoom();
    Invalidate();
    if (HasRegion())
        startAnts();
}

void CViewrView::recalcPageRect() {
    const ImageRecord* img = PageImage();
    if (!img) {
        // An empty rectangle is how the rest of the view recognises that there is no page, for
        // example in OnSize.
        m_rectPage = CRect();
        return;
    }
    const ScaledSize s = scaledPageSize(img->width, img->height, m_nZoom);
    m_rectPage = CRect(0, 0, int(s.width), int(s.height));
    // The zoom can be set before the window exists; the rectangle is then kept, but there are no
    // scroll bars to set.
    if (GetWidget())
        SetScrollSizes(MM_TEXT, CSize(m_rectPage.Width(), m_rectPage.Height()));
}

void CViewrView::afterZoom() {
    // Keep the region (or the page) centred when the page outgrows the view.
    if (!GetWidget() || m_bFitPending)
        return;
    const CSize client = viewClientSize();
    // A page that fits in both directions is centred by pageOrigin and needs no scrolling.
    if (m_rectPage.Width() <= client.cx && m_rectPage.Height() <= client.cy)
        return;
    CPoint centre(m_rectPage.Width() / 2, m_rectPage.Height() / 2);
    if (HasRegion()) {
        // ImageToClient has taken the scroll position off, so it is added back to get a position
        // that ScrollToPosition can use.
        const CRect r = ImageToClient(RegionRect());
        const CPoint scroll = GetScrollPosition();
        centre = CPoint((r.left + r.right) / 2 + scroll.x, (r.top + r.bottom) / 2 + scroll.y);
    }
    // Puts the centre in the middle of the view. With a centre at 1000 and a client width of 800
    // the view scrolls to 600; near the left or top edge the result is held at 0.
    ScrollToPosition(
        CPoint(std::max(0, centre.x - client.cx / 2), std::max(0, centre.y - client.cy / 2)));
}

// The view's widget must be a scroll area, as the cast is unchecked. The size comes from the outer
// widget less its frame, so it stays the same when scroll bars appear or vanish, and a fitted zoom
// does not depend on them. Without a window it is 0 by 0.
CSize CViewrView::viewClientSize() const {
    auto* area = static_cast<QAbstractScrollArea*>(GetWidget());
    if (!area)
        return {};
    // The client area without scroll bars.
    const QSize s = area->size() - QSize(2 * area->frameWidth(), 2 * area->frameWidth());
    return CSize(std::max(0, s.width()), std::max(0, s.height()));
}

namespace {
// Where the page's top-left sits in the client area: centred while the page
// is smaller than the view.
CPoint pageOrigin(const CRect& page, const CSize& client) {
    // A page 600 wide in a client area of 800 starts at 100; a page wider than the client area
    // starts at 0. Both axes are handled separately.
    return CPoint(std::max(0, (client.cx - page.Width()) / 2),
                  std::max(0, (client.cy - page.Height()) / 2));
}
}  // namespace

CPoint CViewrView::ImageToClient(CPoint p) const {
    const CPoint o = pageOrigin(m_rectPage, viewClientSize());
    const CPoint s = GetWidget() ? GetScrollPosition() : CPoint();
    // Scales, adds the centring offset and takes off the scroll position. At 50 percent, x = 300
    // on a page shown 600 wide in a client area of 800 gives 150 + 100 = 250. The product is
    // 64-bit because a coordinate times the zoom can exceed an int.
    return CPoint(int(roundDiv(int64_t(p.x) * m_nZoom, 100)) + o.x - s.x,
                  int(roundDiv(int64_t(p.y) * m_nZoom, 100)) + o.y - s.y);
}

CPoint CViewrView::ClientToImage(CPoint p) const {
    const CPoint o = pageOrigin(m_rectPage, viewClientSize());
    const CPoint s = GetWidget() ? GetScrollPosition() : CPoint();
    // Undoes ImageToClient step by step: 250 - 100 = 150, times 100 / 50 gives 300. The zoom must
    // not be 0. The division drops the fraction, so at 300 percent three client pixels share one
    // image pixel. The result is not limited to the page; callers may get negative or too large
    // coordinates.
    return CPoint(int((int64_t(p.x) - o.x + s.x) * 100 / m_nZoom),
                  int((int64_t(p.y) - o.y + s.y) * 100 / m_nZoom));
}

CRect CViewrView::ImageToClient(const CRect& r) const {
    // The corners are converted one by one, not origin and size, so rectangles that share an edge
    // in the image still share it on the screen after rounding.
    const CPoint a = ImageToClient(CPoint(r.left, r.top));
    const CPoint b = ImageToClient(CPoint(r.right, r.bottom));
    return CRect(a.x, a.y, b.x, b.y);
}

CRect CViewrView::ClientToImage(const CRect& r) const {
    const CPoint a = ClientToImage(CPoint(r.left, r.top));
    const CPoint b = ClientToImage(CPoint(r.right, r.bottom));
    return CRect(a.x, a.y, b.x, b.y);
}

// --- zoom commands ---------------------------------------------------------

void CViewrView::OnZoomIn() {
    SetZoom(zoomInStep(m_nZoom));
}

void CViewrView::OnZoomOut() {
    Invalidate();
    SetZoom(zoomOutStep(m_nZoom));
}

void CViewrView::OnFitWidth() {
    const ImageRecord* img = PageImage();
    if (!img)
        return;
    int width = viewClientSize().cx;
    // The parent frame's width takes precedence over the view's own; the view's is used when there
    // is no frame window.
    if (CFrameWnd* f = GetParentFrame(); f && f->GetWidget())
        width = f->GetWidget()->width();
    ApplyZoom(fitWidthZoom(img->width, width));
}

int CViewrView::ScreenLogPixelsY() const {
    if (GetWidget())
        return GetWidget()->logicalDpiY();
    return 96;
}

void CViewrView::OnTrueSize() {
    const ImageRecord* img = PageImage();
    if (!img)
        return;
    // Horizontal values are used on both sides, the screen's and the image's; the vertical
    // resolution plays no part.
    const int ppi = GetWidget() ? GetWidget()->logicalDpiX() : 96;
    ApplyZoom(trueSizeZoom(ppi, img->xResolution));
}

void CViewrView::OnZoom100() {
    ApplyZoom(100);
}

namespace {
// One zoom question for the whole program. While it is null the zoom command does nothing.
CViewrView::ZoomAsk g_zoomAsk = nullptr;
}

void CViewrView::SetZoomAsk(ZoomAsk ask) {
    g_zoomAsk = ask;
}

void CViewrView::OnZoomDialog() {
    int value = m_nZoom;
    // The callback gets the current zoom, changes it in place and returns false to leave the zoom
    // as it is. An answer of 3 becomes 6 before ApplyZoom applies its own limits.
    if (g_zoomAsk && g_zoomAsk(GetWidget(), value))
        ApplyZoom(std::clamp(value, 6, kMaxApplyZoom));
}

void CViewrView::OnFitInWindow() {
    const ImageRecord* img = PageImage();
    if (!img)
        return;
    const CSize c = viewClientSize();
    // Uses the full client area, unlike OnViewFit, which keeps 15 pixels free in each direction.
    ApplyZoom(fitInWindowZoom(img->width, img->height, c.cx, c.cy));
}

void CViewrView::OnFitFrame() {
    // The child frame takes the page's size at the zoom (as far as the main
    // window allows).
    CFrameWnd* f = GetParentFrame();
    QWidget* frameWidget = f ? f->GetWidget() : nullptr;
    QWidget* view = GetWidget();
    if (!frameWidget || !view)
        return;
    // What the frame needs beyond the view, such as its title and borders. With a frame of 520 by
    // 440 around a view of 500 by 400, a page of 600 by 800 asks for 624 by 844.
    const QSize extra = frameWidget->size() - view->size();
    QSize want(m_rectPage.Width() + extra.width() + 4, m_rectPage.Height() + extra.height() + 4);
    // Width and height are cut to the parent's size separately, so the frame may end up with other
    // proportions than the page.
    if (QWidget* parent = frameWidget->parentWidget())
        want = want.boundedTo(parent->size());
    frameWidget->resize(want);
}

void CViewrView::OnViewFit() {
    const ImageRecord* img = PageImage();
    if (img) {
        const CSize c = viewClientSize();
        SetZoom(Fit(CSize(img->width, img->height), CSize(c.cx - 15, c.cy - 15)));
    }
    // Cleared after SetZoom on purpose: while a fit is pending, afterZoom leaves the scroll
    // position alone. Later zooms may then centre the page.
    m_bFitPending = false;
    Invalidate();
}

// --- first display and updates ------------------------------------------------

void CViewrView::OnInitialUpdate() {
    // A placeholder, so that the base class has scroll sizes for its first update. recalcPageRect
    // puts in the real ones once a page is zoomed.
    SetScrollSizes(MM_TEXT, CSize(1, 1));
    CScrollView::OnInitialUpdate();
    auto* app = ViewrApp();
    // The cover editor starts with the select tool. As the tool state is shared, this holds for
    // the other views as well.
    if (app && app->m_nRunMode == kModeCoverEditor)
        s_nToolState = 1;
    if (app && app->m_nRunMode == kModeFaxPreview)
        m_bPanMode = true;
    // Pan mode decides the cursor before the tool state does.
    setCursorShape(m_bPanMode ? Qt::OpenHandCursor
                              : (s_nToolState ? Qt::ArrowCursor : Qt::CrossCursor));
    if (const ImageRecord* img = PageImage()) {
        // The target area: the main window's client less room for the frame
        // (more with a thumbnail strip); the view's own area inside a panel.
        CSize area = viewClientSize();
        if (!PanelOpen()) {
            if (auto* main = AfxGetMainWnd(); main && main->GetWidget()) {
                const QSize s = main->GetWidget()->size();
                // A main window of 1200 by 900 leaves 1060 by 800. With frame kind 2 this becomes
                // 1060 by 620 for orientation 1 and 900 by 800 otherwise.
                int lessW = 140, lessH = 100;
                if (app && app->m_nFrameKind == 2) {
                    if (app->m_settings.thumbnailOrientation == 1)
                        lessH = 280;
                    else
                        lessW = 300;
                }
                area = CSize(s.width() - lessW, s.height() - lessH);
            }
            const CSize own = viewClientSize();
            // The view's own size caps the area, unless the view has not been laid out and still
            // reports nothing usable.
            if (own.cx > 0 && own.cy > 0)
                area = CSize(std::min(area.cx, own.cx), std::min(area.cy, own.cy));
        }
        SetZoom(Fit(CSize(img->width, img->height), area));
        m_bFitPending = false;
    }
    // A scan document starts its scan once the start-up has finished.
    if (app && (app->m_nNewDocKind == kNewScanAtStart || app->m_nNewDocKind == kNewScanClient))
        PostMessage(WM_VIEWER_SCAN_SETUP, app->m_nNewDocKind, 0);
}

// The object hints are whole values and return early after repainting just those objects. The
// palette and page-rectangle hints are bits that can be combined, and they end, like any other
// hint, in a repaint of the whole view.
void CViewrView::OnUpdate(CView*, LPARAM hint, void* object) {
    if (hint == HINT_OBJECT && object) {
        InvalObj(static_cast<CDrawObj*>(object));
        return;
    }
    if (hint == HINT_OBJECT_LIST || hint == HINT_OBJECT_LIST_REMOVE) {
        // The list is copied because Deselect can change m_selection, which may be the very list
        // being walked. Without a list in the hint, the selection is meant.
        const auto list = object ? *static_cast<std::vector<CDrawObj*>*>(object) : m_selection;
        for (CDrawObj* o : list) {
            InvalObj(o);
            if (hint == HINT_OBJECT_LIST_REMOVE)
                Deselect(o);
        }
        return;
    }
    if (hint & HINT_PALETTE) {
        displayCacheOf_ = nullptr;
        OnPaletteMessage(0, 0);
    }
    if (hint & HINT_PAGE_RECT)
        recalcPageRect();
    // The reduced image is recognised by size and pixel address alone. Pixels edited in place keep
    // their address, so drawPage would go on showing the old picture if this were not cleared.
    displayCacheOf_ = nullptr;
    Invalidate();
}

void CViewrView::OnActivateView(bool activate, CView* activated, CView* deactivated) {
    CScrollView::OnActivateView(activate, activated, deactivated);
    // OnDraw chooses between active and merely selected handles by this flag.
    m_bActive = activate;
    if (activate)
        OnPaletteMessage(0, 0);
}

LRESULT CViewrView::OnPaletteMessage(WPARAM window, LPARAM background) {
    // True-colour screens need no palette: the kit's display palette is only
    // a matter of the display options, which every paint sets. A background
    // notice naming this view's own window does nothing.
    if (background && window && window == GetSafeHwnd())
        return 0;
    return 0;
}

void CViewrView::OnSize(UINT type, int cx, int cy) {
    CScrollView::OnSize(type, cx, cy);
    // Without a page the scroll range shrinks to the placeholder; with one, recalcPageRect has set
    // it and a new window size does not alter it.
    if (m_rectPage.IsRectEmpty())
        SetScrollSizes(MM_TEXT, CSize(1, 1));
}

// --- painting --------------------------------------------------------------

void CViewrView::drawPage(QPainter& p, const QRect& clip) {
    const ImageRecord* img = PageImage();
    if (!img)
        return;
    const QRect page(0, 0, m_rectPage.Width(), m_rectPage.Height());
    const uint32_t options = displayOptionsFromSettings();
    const bool oneBit = img->bitsPerPixel == 1;
    const bool greyView = (options & pelx::imaging::kDisplayGrayView) != 0;
    // True when the page is shown at less than two thirds of its width: an image 1700 wide takes
    // this path up to a page width of 1133. One-bit pages take it in grey view alone, because
    // averaging turns black and white into greys.
    if (page.width() * 3 < img->width * 2 && (!oneBit || greyView)) {
        // A page shown small: averaged once per size and kept, so that
        // repaints stay quick and thin strokes stay visible. 1-bit pages
        // count light pixels per block.
        const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        // The size is in device pixels, so a 600 by 800 page on a display with ratio 2 is kept as
        // 1200 by 1600 and stays sharp.
        const QSize want = page.size() * ratio;
        if (displayCache_.size() != want || displayCacheOf_ != img->pixels.data()) {
            if (oneBit) {
                const GreyImage grey =
                    reduceToGrey(*img, reductionFactor(img->width, want.width()));
                const QImage small(grey.pixels.data(), grey.width, grey.height, grey.width,
                                   QImage::Format_Grayscale8);
                displayCache_ = small.scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            } else {
                displayCache_ = pelx::imaging::toQImage(*img).scaled(want, Qt::IgnoreAspectRatio,
                                                                     Qt::SmoothTransformation);
            }
            displayCacheOf_ = img->pixels.data();
        }
        p.drawImage(page, displayCache_);
        return;
    }
    // Only the visible part of the page is scaled.
    const QRect visible = page.intersected(clip);
    if (visible.isEmpty())
        return;
    // Image pixels per view unit, computed per axis from the rounded page size instead of from the
    // zoom, so the last column and row still line up.
    const double sx = double(img->width) / page.width(), sy = double(img->height) / page.height();
    // The start is rounded down and the size up, with one pixel more, so that image pixels partly
    // visible at the edges are included.
    const QRect src(int(visible.left() * sx), int(visible.top() * sy),
                    std::max(1, int(std::ceil(visible.width() * sx)) + 1),
                    std::max(1, int(std::ceil(visible.height() * sy)) + 1));
    // The extra pixel may lie beyond the image's last column or row.
    const QRect srcClipped = src.intersected(QRect(0, 0, img->width, img->height));
    // The target is worked out back from whole source pixels and may start a little before the
    // visible part. At 200 percent, a visible left of 101 gives source 50 and target 100.
    // Stretching the source onto the visible rectangle itself would shift the picture as the clip
    // changes.
    const QRect target(int(srcClipped.left() / sx), int(srcClipped.top() / sy),
                       int(std::ceil(srcClipped.width() / sx)),
                       int(std::ceil(srcClipped.height() / sy)));
    pelx::imaging::paintImage(p, *img, target, srcClipped, options);
}

void CViewrView::OnDraw(CDC* dc) {
    // Holds for one paint: the flag is cleared and this paint leaves the window as it is.
    if (m_bSkipNextPaint) {
        m_bSkipNextPaint = false;
        return;
    }
    QPainter* p = dc->GetPainter();
    const CSize client = viewClientSize();
    const CPoint scroll = GetScrollPosition();
    const QRect visible(scroll.x, scroll.y, std::max(client.cx, 1), std::max(client.cy, 1));
    CViewrDoc* doc = GetDocument();
    // While a scanned document has scan state, paintScanned draws the whole view; page, objects
    // and region outline are left out.
    if (doc && doc->m_bScanned && doc->m_pScanState) {
        p->fillRect(visible, Qt::black);
        paintScanned(*p);
        return;
    }
    if (!PageImage()) {
        p->fillRect(visible, Qt::black);
        return;
    }
    // The background behind a page smaller than the view.
    p->fillRect(visible, QColor(0x80, 0x80, 0x80));
    const CPoint o = pageOrigin(m_rectPage, client);
    p->save();
    p->translate(o.x, o.y);
    // The painter now starts at the page's corner, so the visible area moves the opposite way:
    // with an offset of 100 its left edge becomes -100.
    const QRect clip = visible.translated(-o.x, -o.y);
    // The display options belong to the imaging kit, not to this view. They are put back after
    // painting so that other users of the kit keep their own.
    const uint32_t saved = pelx::imaging::displayOptions();
    pelx::imaging::setDisplayOptions(displayOptionsFromSettings());
    // During a transition the page alone is painted, without objects or handles.
    if (m_nEffect != 0) {
        transitionPaint(*p, m_nEffect);
    } else {
        drawPage(*p, clip);
        if (CDrawObjList* objects = PageObjects()) {
            CDC objectsDc(p, dc->GetKind());
            objects->Draw(&objectsDc, this, false);
            // Drawn after all objects, so that the handles of a covered object remain visible.
            for (CDrawObj* obj : m_selection)
                obj->DrawHandles(&objectsDc, m_bActive ? DRAW_ACTIVE : DRAW_SELECTED);
        }
    }
    pelx::imaging::setDisplayOptions(saved);
    p->restore();
    // Rubber band and ants in client coordinates.
    p->save();
    // The painter works in view units, which include the scroll position; adding it makes 0,0 the
    // client area's corner.
    p->translate(scroll.x, scroll.y);
    drawAnts(*p);
    p->restore();
    // The cold-start benchmark measures start-up to this first paint.
    static const bool exitAfterPaint = std::getenv("PELX_EXIT_AFTER_FIRST_PAINT") != nullptr;
    // _Exit ends the process without destructors or exit handlers, so shutting down adds nothing
    // to the measured time. The environment is read once, at the first paint that gets here.
    if (exitAfterPaint)
        std::_Exit(0);
}

// --- keys ------------------------------------------------------------------------

void CViewrView::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    // Escape asks the running kit operation to stop.
    // framework: keys arrive as Qt's key codes, not the system's VK_ codes.
    if (key == 0x1B || key == static_cast<UINT>(Qt::Key_Escape)) {
        // The key is used up even when there is no main frame. The demonstration in OnTransitions
        // is one loop that watches for this request.
        if (auto* frame = mainFrame())
            frame->RequestCancel();
        return;
    }
    CScrollView::OnKeyDown(key, repeat, flags);
}

void CViewrView::setCursorShape(Qt::CursorShape shape) {
    // One earlier shape is remembered, so a second change overwrites it. Without a window the
    // shape is just noted.
    m_prevCursor = m_cursor;
    m_cursor = shape;
    if (QWidget* w = GetPaintWidget())
        w->setCursor(shape);
}

// --- side pane ---------------------------------------------------------------

void CViewrView::ShowPanel(QWidget* panel) {
    // The view disposes of the panel it replaces, so callers must not keep using it. deleteLater
    // waits for the event loop, because the call may come from a handler of that very panel.
    // Passing the same panel again keeps it.
    if (panel_ && panel_ != panel) {
        panel_->hide();
        panel_->deleteLater();
    }
    panel_ = panel;
    auto* app = ViewrApp();
    if (app)
        app->m_bPanelOpen = panel != nullptr;
    if (panel) {
        QWidget* host = GetWidget() ? GetWidget()->parentWidget() : nullptr;
        // The panel becomes a sibling of the view, not its child, so it does not scroll with the
        // page.
        if (host && panel->parentWidget() != host)
            panel->setParent(host);
        // Changing the parent or the window flags hides a Qt widget, so show() has to come
        // afterwards.
        panel->setWindowFlags(Qt::Widget);
        if (QWidget* view = GetWidget()) {
            // The panel lies over the view's right edge and is at least 180 wide. With a view 1000
            // wide at x = 0 and a width hint of 150 it starts at 820.
            const int w = std::max(panel->sizeHint().width(), 180);
            panel->setGeometry(view->x() + view->width() - w, view->y(), w, view->height());
        }
        panel->show();
        panel->raise();
        setCursorShape(Qt::ArrowCursor);
    } else {
        setCursorShape(m_bPanMode ? Qt::OpenHandCursor : Qt::CrossCursor);
    }
    Invalidate();
}

bool CViewrView::PanelOpen() const {
    return panel_ != nullptr;
}

// --- update-UI -------------------------------------------------------------

void CViewrView::OnUpdateNoPanel(CCmdUI* ui) {
    ui->Enable(!PanelOpen());
}

void CViewrView::OnUpdatePane(CCmdUI* ui) {
    // In e-mail mode the pane shows the estimated size of the file sent.
    ui->Enable(true);
    CViewrDoc* doc = GetDocument();
    auto* app = ViewrApp();
    // Bytes are rounded up to whole KB: 1024 gives 1 and 1025 gives 2. While the estimate is 0 the
    // normal status text is shown.
    if (app && app->m_nRunMode == kModeEmail && doc && doc->m_nEstimatedSize)
        ui->SetText(std::to_string((doc->m_nEstimatedSize + 1023) / 1024) + " KB");
    else
        ui->SetText(m_strStatus);
}

void CViewrView::OnUpdateScanStopCmd(CCmdUI* ui) {
    ui->Enable(PageImage() != nullptr);
}

void CViewrView::OnFaxPreviewClose() {
    auto* app = ViewrApp();
    // The close request is posted, so this command handler has returned before the window handles
    // it.
    if (app && app->m_nRunMode == kModeFaxPreview)
        if (auto* main = AfxGetMainWnd())
            main->PostMessage(WM_CLOSE);
}

// --- printing (moves to its own file) --------------------------------------

namespace {
QRect fitted(const QRect& area, int w, int h) {
    // Guards the divisions below; an empty rectangle means there is nothing to place.
    if (w <= 0 || h <= 0)
        return {};
    // The smaller ratio keeps the proportions and lets both sides fit; it can also enlarge. A 1000
    // by 1000 image in an area of 600 by 800 gets 0.6, so it prints 600 by 600 with 100 free above
    // and below.
    const double s = std::min(double(area.width()) / w, double(area.height()) / h);
    const int pw = std::max(1, int(w * s)), ph = std::max(1, int(h * s));
    return {area.left() + (area.width() - pw) / 2, area.top() + (area.height() - ph) / 2, pw, ph};
}
}  // namespace

bool CViewrView::OnPreparePrinting(CPrintInfo* info) {
    // One view prints one page. The limit is set first so that DoPreparePrinting already finds it.
    info->SetMaxPage(1);
    return DoPreparePrinting(info);
}

void CViewrView::OnPrint(CDC* dc, CPrintInfo* info) {
    const ImageRecord* img = PageImage();
    if (!img)
        return;
    const CRect r = info->m_rectDraw;
    // The image is fitted to the printable rectangle, so the zoom on the screen has no effect on
    // paper.
    const QRect page = fitted(QRect(r.left, r.top, r.Width(), r.Height()), img->width, img->height);
    pelx::imaging::paintImage(*dc->GetPainter(), *img, page);
}

std::string CViewrView::PrintToFile(const std::string& documentPath) {
    // An unset or empty variable gives an empty path, meaning that no output file is asked for.
    const char* dir = std::getenv("PELX_PRINT_TO");
    if (!dir || !*dir)
        return {};
    // Numbers the jobs across all views of this run, so documents of the same name do not
    // overwrite each other's output.
    static std::atomic<int> job{0};
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%03d-", ++job);
    // The folder is dropped so that the result lands directly in the chosen directory: a first job
    // for fax.tif becomes 001-fax.tif.pdf. A document without a path gives 001-.pdf.
    const std::string base = std::filesystem::path(documentPath).filename().string();
    return (std::filesystem::path(dir) / (prefix + base + ".pdf")).string();
}

void CViewrView::OnFilePrintDirect() {
    CPrintInfo info;
    info.m_bDirect = true;
    info.m_strPrinterName = m_strPrinterName;
    CViewrDoc* doc = GetDocument();
    info.m_strOutputFile = PrintToFile(doc ? doc->GetPathName() : std::string());
    pelx::afx::PrintView(*this, info);
}
