// The page view's region (rubber band, marching ants, measurement text),
// panning, the operation bracket with its undo copy, the image commands,
// and copy / cut / crop.
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPen>

#include "mainframe.h"
#include "pelmsg03.h"
#include "pelvwr/draw/drawobjlist.h"
#include "pelx/afx/clipboard.h"
#include "pelx/afx/ids.h"
#include "pelx/imaging/convert.h"
#include "pelx/imaging/effects.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/paint.h"
#include "pelx/imaging/transform.h"
#include "pelx/viewer/runmode.h"
#include "pelx/viewer/viewzoom.h"
#include "pelx/win/messages.h"
#include "viewrapp.h"
#include "viewrdoc.h"
#include "viewrids.h"
#include "viewrview.h"

using namespace pelx::viewer;
using namespace pelx::imaging;

namespace {

// Keeps the selected rectangle of the page view, draws it with moving dashes, pans the page, and
// runs the image, clipboard, crop and undo commands. m_nRegionState is 0 for no region, 1 while
// the mouse drags one, and 2 once it is set. During a drag m_rectRegion holds client coordinates;
// on release OnLButtonUp converts them and SetRegion stores image pixels in m_regionImage, which
// the commands then use. The image commands, cut and crop change the page between BeginOperation
// and EndOperation, and the copy taken at the start is what OnEditUndo swaps back.
CMainFrame* mainFrame() {
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

// A negative value follows the system locale, 0 forces centimetres and a positive value forces
// inches.
int g_measurementOverride = -1;

bool usesInches() {
    if (g_measurementOverride >= 0)
        return g_measurementOverride != 0;
    // Qt keeps the US and UK imperial systems apart, and only the US one gives inches here.
    return QLocale::system().measurementSystem() == QLocale::ImperialUSSystem;
}

void showNoRegion() {
    auto* app = ViewrApp();
    const std::string text = app ? app->LoadExpanded(IDS_NO_REGION) : std::string();
    const std::string caption = app ? app->LoadExpanded(IDS_APP_NAME) : std::string();
    MessageBox(AfxGetMainWnd() ? AfxGetMainWnd()->GetSafeHwnd() : 0, text.c_str(), caption.c_str(),
               MB_OK | MB_ICONINFORMATION);
}

// Success is silent, so callers can pass each result through without testing it first.
void report(int result, int context) {
    if (result == kSuccess)
        return;
    if (auto* app = ViewrApp())
        app->ReportError(result, context);
}

// Orders the edges, because a drag up or to the left gives a negative width or height: (50, 40,
// 10, 20) becomes (10, 20, 50, 40).
CRect normalised(CRect r) {
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

}  // namespace

// Takes effect when updateMeasurement next builds the text; a text already shown stays as it is.
void CViewrView::SetMeasurementOverride(int usInches) {
    g_measurementOverride = usInches;
}

// --- region ------------------------------------------------------------------

CRect CViewrView::RegionRect() const {
    return CRect(m_regionImage.left, m_regionImage.top, m_regionImage.right, m_regionImage.bottom);
}

// Takes image pixels in any corner order, with right and bottom exclusive, and clips them to the
// page. On an 800 x 600 page, (-10, 20, 900, 100) becomes (0, 20, 800, 100). A rectangle wholly
// off the page leaves nothing after clipping and clears the region instead.
void CViewrView::SetRegion(const CRect& imageRect) {
    const ImageRecord* img = PageImage();
    if (!img)
        return;
    const CRect r = normalised(imageRect);
    const PixelRect clipped{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, img->width),
                            std::min(r.bottom, img->height)};
    if (clipped.empty()) {
        ClearRegion(true);
        return;
    }
    stopAnts();
    m_regionImage = clipped;
    // The rectangle and state 2 must be in place before the calls below: updateMeasurement picks
    // its source by the state, and startAnts returns at once without a region.
    m_nRegionState = 2;
    m_rectRegion = ImageToClient(RegionRect());
    updateMeasurement();
    startAnts();
    Invalidate();
}

void CViewrView::ClearRegion(bool repaint) {
    stopAnts();
    // Read before the state is reset, so that a call with no region to remove causes no repaint.
    // Callers that repaint the page themselves pass false.
    const bool had = m_nRegionState != 0;
    m_nRegionState = 0;
    m_regionImage = {};
    m_rectRegion = CRect();
    m_strStatus.clear();
    if (repaint && had)
        Invalidate();
}

// Measures in image pixels, so the size does not depend on the zoom. The status text is emptied
// when there is no page or no region.
void CViewrView::updateMeasurement() {
    const ImageRecord* img = PageImage();
    if (!img || m_nRegionState == 0) {
        m_strStatus.clear();
        return;
    }
    CRect r;
    if (m_nRegionState == 1) {
        // While dragging, only the client rectangle is current; m_regionImage is not filled until
        // the button is released.
        r = normalised(ClientToImage(normalised(m_rectRegion)));
    } else {
        r = RegionRect();
    }
    auto* app = ViewrApp();
    const bool inches = usesInches();
    const std::string format =
        app ? app->LoadString(inches ? IDS_MEASURE_INCHES : IDS_MEASURE_CM) : std::string();
    m_strStatus =
        measurementText(format, inches, r.Width(), r.Height(), img->xResolution, img->yResolution);
    if (CFrameWnd* main = AfxGetMainWnd())
        main->UpdateBars();
}

// Can be called repeatedly: a running timer is kept, not doubled. If SetTimer returns 0,
// m_bAntsRunning stays false and a later call tries again.
void CViewrView::startAnts() {
    if (!HasRegion())
        return;
    if (!m_bAntsRunning && GetSafeHwnd())
        m_bAntsRunning = SetTimer(TIMER_ANTS, ANTS_INTERVAL_MS) != 0;
}

// The flag is cleared even when the window is gone, so startAnts can set a new timer later.
void CViewrView::stopAnts() {
    if (m_bAntsRunning && GetSafeHwnd())
        KillTimer(TIMER_ANTS);
    m_bAntsRunning = false;
}

LRESULT CViewrView::OnTimer(WPARAM id, LPARAM) {
    if (id != TIMER_ANTS)
        return 0;
    // The dash pattern is 4 drawn and 4 empty, so it repeats after 8 steps and going from 7 back
    // to 0 shows no jump.
    m_nAntsPhase = (m_nAntsPhase + 1) % 8;
    if (HasRegion()) {
        const CRect r = ImageToClient(RegionRect());
        // Only the region is repainted, with 2 pixels more on each side: a region from 10 to 110
        // is updated from 8 with a width of 104.
        if (QWidget* w = GetPaintWidget())
            w->update(QRect(r.left - 2, r.top - 2, r.Width() + 4, r.Height() + 4));
    }
    return 0;
}

// The dashes move only while the view has the focus. Losing it stops the timer but keeps the
// region, which is why the timer can simply be started again here.
void CViewrView::OnSetFocus() {
    startAnts();
}

void CViewrView::OnKillFocus() {
    stopAnts();
}

void CViewrView::drawAnts(QPainter& p) {
    if (m_nRegionState == 1) {
        // The rubber band while dragging.
        const CRect r = normalised(m_rectRegion);
        QPen pen(Qt::black, 1, Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(r.left, r.top, r.Width(), r.Height()));
        return;
    }
    if (!HasRegion())
        return;
    const CRect r = ImageToClient(RegionRect());
    // The half pixel puts the line on pixel centres, and the size less 1 keeps it inside the
    // region. The minimum of 1 keeps a region visible that the zoom has shrunk to nothing.
    const QRectF box(r.left + 0.5, r.top + 0.5, std::max(1, r.Width() - 1),
                     std::max(1, r.Height() - 1));
    p.setBrush(Qt::NoBrush);
    // A solid white frame lies under the black dashes, so the outline shows on dark and light
    // pages alike.
    p.setPen(QPen(Qt::white, 1));
    p.drawRect(box);
    QPen ants(Qt::black, 1, Qt::CustomDashLine);
    ants.setDashPattern({4, 4});
    ants.setDashOffset(m_nAntsPhase);
    p.setPen(ants);
    p.drawRect(box);
}

// --- mouse: region, panning ---------------------------------------------------------

void CViewrView::OnLButtonDown(UINT, CPoint point) {
    // A press does nothing while a panel is open, a drawing tool is active or there is no page.
    // Otherwise it starts either a pan or a new region, depending on m_bPanMode.
    if (PanelOpen() || s_nToolState != 0 || !PageImage())
        return;
    if (m_bPanMode) {
        auto* app = ViewrApp();
        if (app) {
            // Panning paints in the Normal view until the button is released.
            m_nSavedViewMode = app->m_settings.blackWhiteView;
            // The user's setting waits in m_nSavedViewMode until OnLButtonUp puts it back, so a
            // pan must end there for the setting to survive.
            app->m_settings.blackWhiteView = kBwNormal;
            if (m_pDocument)
                m_pDocument->UpdateAllViews(nullptr, HINT_PAGE_REPLACED);
        }
        m_bButtonDown = true;
        // OnMouseMove works out each position from these two starting points, not from the
        // previous move, so limits reached on the way do not add up to an offset.
        m_ptPanScroll = GetScrollPosition();
        m_ptPanMouse = point;
        setCursorShape(Qt::ClosedHandCursor);
        // With the mouse grabbed, moves and the release arrive here even when the pointer leaves
        // the window. OnLButtonUp releases it.
        if (QWidget* w = GetPaintWidget())
            w->grabMouse();
        return;
    }
    // A press beside the page returns before ClearRegion, so an existing region survives it.
    const CRect page = ImageToClient(CRect(0, 0, PageImage()->width, PageImage()->height));
    if (!page.PtInRect(point))
        return;
    // A second press during a drag abandons that drag; with state 0 the following moves and the
    // release are ignored.
    if (m_nRegionState == 1) {
        m_nRegionState = 0;
        return;
    }
    // Must come before the new drag is set up, because it resets both m_rectRegion and the state.
    ClearRegion(true);
    m_ptAnchor = point;
    m_rectRegion = CRect(point.x, point.y, point.x, point.y);
    m_nRegionState = 1;
    updateMeasurement();
    if (QWidget* w = GetPaintWidget())
        w->grabMouse();
}

void CViewrView::OnMouseMove(UINT, CPoint point) {
    if (m_bPanMode && m_bButtonDown) {
        const CSize total = GetTotalSize();
        const CSize client = viewClientSize();
        CPoint to = GetScrollPosition();
        // Each axis scrolls only if the page is larger than the window along it. The page follows
        // the hand: with scroll position 200 at the press and the mouse going from 300 to 260, the
        // new position is 200 + 40 = 240.
        if (total.cx > client.cx)
            to.x = std::max(0, m_ptPanScroll.x + (m_ptPanMouse.x - point.x));
        if (total.cy > client.cy)
            to.y = std::max(0, m_ptPanScroll.y + (m_ptPanMouse.y - point.y));
        ScrollToPosition(to);
        Invalidate();
        return;
    }
    if (m_nRegionState != 1 || !PageImage())
        return;
    const CRect page = ImageToClient(CRect(0, 0, PageImage()->width, PageImage()->height));
    // Keeps the band on the page. The far edges page.right and page.bottom are allowed here and
    // trimmed by one in OnLButtonUp.
    point.x = std::clamp(point.x, page.left, page.right);
    point.y = std::clamp(point.y, page.top, page.bottom);
    m_rectRegion = normalised(CRect(m_ptAnchor.x, m_ptAnchor.y, point.x, point.y));
    updateMeasurement();
    Invalidate();
}

void CViewrView::OnLButtonUp(UINT, CPoint point) {
    // Done before any early return, so no path leaves the mouse grabbed.
    if (QWidget* w = GetPaintWidget())
        w->releaseMouse();
    if (m_bPanMode && m_bButtonDown) {
        m_bButtonDown = false;
        setCursorShape(Qt::OpenHandCursor);
        if (auto* app = ViewrApp()) {
            // The setting goes back before the views are updated, since the update is what makes
            // them draw in that mode again.
            app->m_settings.blackWhiteView = m_nSavedViewMode;
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            if (m_pDocument)
                m_pDocument->UpdateAllViews(nullptr, HINT_PAGE_REPLACED);
            QGuiApplication::restoreOverrideCursor();
        }
        return;
    }
    if (m_nRegionState != 1 || !PageImage())
        return;
    // Runs the release point through the same clamping as a move, so the region ends exactly where
    // the button came up.
    OnMouseMove(0, point);
    const ImageRecord* img = PageImage();
    CRect r = normalised(m_rectRegion);
    const CRect page = ImageToClient(CRect(0, 0, img->width, img->height));
    // Moves the far edge from one past the page to its last pixel, so that the point converted
    // below lies on the page.
    r.right = std::min(r.right, page.right - 1);
    r.bottom = std::min(r.bottom, page.bottom - 1);
    m_nRegionState = 2;
    if (r.Width() <= 0 || r.Height() <= 0) {
        // A click without moving clears the region.
        ClearRegion(true);
        return;
    }
    CRect image = ClientToImage(r);
    // Turns the last pixel included into the exclusive edge SetRegion expects. At one client pixel
    // per image pixel on a page 800 wide, a drag past the right edge is clamped to 800, trimmed to
    // 799 and becomes 800 again; a drag from 10 to 20 selects 11 pixels.
    image.right += 1;
    image.bottom += 1;
    SetRegion(image);
}

// --- operation bracket and undo -----------------------------------------------------

bool CViewrView::BeginOperation(bool snapshot) {
    // Sets the wait cursor, disables the main window and starts the progress display. Each call
    // needs one EndOperation, even after a result of false, because Qt stacks override cursors and
    // the window stays disabled until then. With snapshot set, false means that no undo copy could
    // be made.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (auto* frame = mainFrame()) {
        frame->BeginKitOperation();
        frame->EnableWindow(false);
        frame->m_bCancelRequest = false;
        frame->BeginProgress();
    }
    if (!snapshot)
        return true;
    const ImageRecord* img = PageImage();
    // The old backup is given up first, so that a failed copy cannot leave an earlier state on
    // offer as the undo of this operation.
    hasBackup_ = false;
    if (!img)
        return false;
    CViewrDoc* doc = GetDocument();
    m_nBackupPage = doc ? doc->GetCurrentPage() : 1;
    hasBackup_ = copyImage(backup_, *img) == kSuccess;
    // Frees whatever a failed copy had already put into backup_.
    if (!hasBackup_)
        freeImage(backup_);
    return hasBackup_;
}

// Takes back what BeginOperation did. The result is reported last, when the window is enabled and
// the normal cursor is back.
void CViewrView::EndOperation(int result, int context) {
    if (auto* frame = mainFrame()) {
        frame->EnableWindow(true);
        frame->m_bCancelRequest = false;
        frame->EndProgress();
        frame->EndKitOperation();
    }
    QGuiApplication::restoreOverrideCursor();
    report(result, context);
}

void CViewrView::MarkModifiedAndUpdate(LPARAM hint) {
    if (CViewrDoc* doc = GetDocument())
        doc->SetModifiedFlag(true);
    // Calls this view's own update directly, so the hint does not go through the document to other
    // views.
    OnUpdate(nullptr, hint, nullptr);
}

bool CViewrView::CanUndo() const {
    CViewrDoc* doc = GetDocument();
    if (!doc || PanelOpen())
        return false;
    // A floating picture can be undone at any time. The backup counts only while its own page is
    // shown; otherwise undo would put one page's picture over another.
    return (m_pFloating != nullptr) || (hasBackup_ && m_nBackupPage == doc->GetCurrentPage());
}

void CViewrView::OnEditUndo() {
    if (!CanUndo())
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_pFloating) {
        // Walks a copy of the selection, which stays valid if removing an object changes
        // m_selection. An object is destroyed only if the page's list gave it up.
        if (CDrawObjList* objects = PageObjects())
            for (CDrawObj* obj : std::vector<CDrawObj*>(m_selection))
                if (objects->Remove(obj))
                    obj->Destroy();
        m_pFloating = nullptr;
        m_selection.clear();
        s_nToolState = 0;
    } else if (ImageRecord* img = PageImage(); img && hasBackup_) {
        // The page and its backup change places: nothing is copied, so
        // nothing can fail half-way.
        std::swap(*img, backup_);
        // After the swap backup_ holds the undone picture. Freeing it means there is one level of
        // undo and no redo.
        freeImage(backup_);
        hasBackup_ = false;
        ClearRegion(false);
        // The page object keeps its address while its pixels change, so the cache mark has to be
        // cleared by hand here and after the other changes to the page.
        displayCacheOf_ = nullptr;
    }
    QGuiApplication::restoreOverrideCursor();
    OnUpdate(nullptr, HINT_PAGE_REPLACED, nullptr);
}

// --- image commands --------------------------------------------------------------

void CViewrView::OnImageCommand(UINT id) {
    ImageRecord* img = PageImage();
    if (!img)
        return;
    struct Command {
        UINT id;
        int regionType;
        LPARAM hint;
        int context;
    };
    // One row per command: the operation for a region, the update hint and the context for error
    // messages. A regionType of -1 means there is no such operation, and the region branch passes
    // a function instead.
    static const Command table[] = {
        {ID_FLIP, kRegionFlip, HINT_REPAINT, CONTEXT_FLIP},
        {ID_MIRROR, kRegionMirror, HINT_REPAINT, CONTEXT_MIRROR},
        {ID_ROTATE_90, kRegionRotate90, HINT_PAGE_RECT, CONTEXT_ROTATE_90},
        {ID_ROTATE_180, kRegionRotate180, HINT_PAGE_RECT, CONTEXT_ROTATE_180},
        {ID_ROTATE_270, kRegionRotate270, HINT_PAGE_RECT, CONTEXT_ROTATE_270},
        {ID_GREY_SCALE, kRegionGrey, HINT_PALETTE, CONTEXT_GREY_SCALE},
        {ID_DESPECKLE, kRegionDespeckle, HINT_PALETTE, CONTEXT_DESPECKLE},
        {ID_AUTO_LEVEL, -1, HINT_PALETTE, CONTEXT_AUTO_LEVEL},
    };
    const Command* c = nullptr;
    for (const Command& e : table)
        if (e.id == id)
            c = &e;
    // An unknown id leaves before BeginOperation, so it costs neither an undo copy nor a modified
    // mark.
    if (!c)
        return;
    BeginOperation(true);
    int result = kSuccess, context = c->context;
    if (HasRegion()) {
        RegionOperationResult r;
        if (c->regionType >= 0) {
            r = runRegionOperation(*img, m_regionImage, c->regionType);
        } else {
            r = runRegionOperation(
                *img, m_regionImage, [](ImageRecord& part) { return autoLevel(part); }, c->context);
        }
        result = r.result;
        // The region operation may name the step that failed; a context of 0 keeps the command's
        // own.
        if (r.context)
            context = r.context;
        if (result == kSuccess) {
            stopAnts();
            // The operation returns the region as it lies afterwards, since a quarter turn
            // exchanges width and height. On failure the old region stays.
            m_regionImage = r.region;
            startAnts();
        }
    } else {
        switch (id) {
            case ID_FLIP:
                result = flipImage(*img);
                break;
            case ID_MIRROR:
                result = mirrorImage(*img);
                break;
            case ID_ROTATE_90:
            case ID_ROTATE_180:
            case ID_ROTATE_270:
                // Counts on the three rotate ids following each other: for ID_ROTATE_90 + 2 the
                // angle is 90 * 3 = 270.
                result = rotateImageRight(*img, 90 * int(id - ID_ROTATE_90 + 1));
                break;
            case ID_GREY_SCALE:
                // A 1-bit page is left as it is and counts as success.
                result = img->bitsPerPixel == 1 ? kSuccess : convertToGrey8(*img);
                break;
            case ID_DESPECKLE:
                result = despeckle(*img);
                break;
            case ID_AUTO_LEVEL:
                result = autoLevel(*img);
                break;
        }
    }
    displayCacheOf_ = nullptr;
    MarkModifiedAndUpdate(c->hint);
    EndOperation(result, context);
}

// Runs without the operation bracket: it takes no undo copy, sets no modified flag and repaints
// nothing, which is left to the caller. A failure is both reported here and returned, so the
// caller should not report it again.
int CViewrView::RegionOperation(int type) {
    ImageRecord* img = PageImage();
    if (!img || !HasRegion())
        return kErrInvalidParameter;
    const RegionOperationResult r = runRegionOperation(*img, m_regionImage, type);
    if (r.result == kSuccess) {
        stopAnts();
        m_regionImage = r.region;
        startAnts();
        displayCacheOf_ = nullptr;
    } else {
        report(r.result, r.context);
    }
    return r.result;
}

void CViewrView::OnUpdateRotate(CCmdUI* ui) {
    auto* app = ViewrApp();
    ui->Enable(!(app && app->m_nRunMode == kModeFaxPreview) && !PanelOpen());
}

void CViewrView::OnUpdateDespeckle(CCmdUI* ui) {
    const ImageRecord* img = PageImage();
    const bool served = img && (img->bitsPerPixel == 1 || img->bitsPerPixel > 8);
    // Pages of 1 bit or more than 8 bits keep the command in all cases. Others, such as a 4-bit
    // page, have it only with no region and no panel open.
    ui->Enable(served || (!HasRegion() && !PanelOpen()));
}

// --- clipboard and crop ------------------------------------------------------------

int CViewrView::CopyRegionToClipboard() {
    const ImageRecord* img = PageImage();
    if (!img || !HasRegion())
        return kErrInvalidParameter;
    const PixelRect& r = m_regionImage;
    // The size is checked before anything is copied, in 64 bits so that the product cannot
    // overflow. A 24-bit region of 1000 x 500 counts as 1,500,000 bytes.
    const uint64_t bytes =
        uint64_t(img->bitsPerPixel) * uint64_t(r.width()) * uint64_t(r.height()) / 8;
    if (bytes > kClipboardLimitBytes)
        return kErrFailure;
    ImageRecord part;
    int result = copyImageRect(part, *img, r.left, r.top, r.width(), r.height());
    if (result != kSuccess)
        return result;
    const QImage q = toQImage(part);
    if (q.isNull() || !pelx::afx::SetClipboardImage(q))
        return kErrFailure;
    return kSuccess;
}

void CViewrView::OnEditCopy() {
    if (!HasRegion()) {
        showNoRegion();
        return;
    }
    report(CopyRegionToClipboard(), CONTEXT_COPY);
}

void CViewrView::OnEditCut() {
    if (!HasRegion()) {
        showNoRegion();
        return;
    }
    // The copy comes first: if it fails, the page is left untouched and nothing is lost.
    const int copied = CopyRegionToClipboard();
    if (copied != kSuccess) {
        report(copied, CONTEXT_CUT);
        return;
    }
    BeginOperation(true);
    ImageRecord* img = PageImage();
    // This is a reference to the member, so the mask must be built before ClearRegion resets it.
    const PixelRect& r = m_regionImage;
    const RegionMask mask = RegionMask::rectangle(r.left, r.top, r.width(), r.height());
    const int result = img ? fillColour(*img, 0xFF, 0xFF, 0xFF, &mask) : kErrNoImage;
    ClearRegion(false);
    displayCacheOf_ = nullptr;
    MarkModifiedAndUpdate(HINT_REPAINT);
    EndOperation(result, CONTEXT_CUT_FILL);
}

void CViewrView::OnCrop() {
    if (!HasRegion()) {
        showNoRegion();
        return;
    }
    ImageRecord* img = PageImage();
    BeginOperation(true);
    ImageRecord part;
    const PixelRect r = m_regionImage;
    // The part is cut into a separate image and replaces the page only on success, so a failed
    // crop leaves the page whole.
    int result = copyImageRect(part, *img, r.left, r.top, r.width(), r.height());
    if (result == kSuccess) {
        *img = std::move(part);
        displayCacheOf_ = nullptr;
        // Applies the same zoom again, now to a page of a different size.
        ApplyZoom(m_nZoom);
        MarkModifiedAndUpdate(HINT_PAGE_REPLACED);
    }
    EndOperation(result, CONTEXT_CROP);
    // The region goes in either case; after a crop its coordinates would refer to the old page.
    ClearRegion(true);
}

void CViewrView::OnUpdateCopy(CCmdUI* ui) {
    // A missing region does not disable the command: OnEditCopy then tells the user that there is
    // none.
    ui->Enable(!PanelOpen() && m_selection.empty() && s_nToolState == 0);
}

// --- modes -------------------------------------------------------------------------

void CViewrView::OnPanMode() {
    m_bPanMode = true;
    setCursorShape(Qt::OpenHandCursor);
}

void CViewrView::OnRegionMode() {
    ClearRegion(true);
    // A picture still floating is merged before the tool state is reset.
    MergeFloatingPicture();
    m_bPanMode = false;
    s_nToolState = 0;
    setCursorShape(Qt::CrossCursor);
}

void CViewrView::OnToolNone() {
    s_nToolState = 0;
    setCursorShape(Qt::CrossCursor);
}

void CViewrView::OnUpdatePanMode(CCmdUI* ui) {
    ui->Enable(!PanelOpen());
    ui->SetRadio(m_bPanMode);
}

void CViewrView::OnUpdateRegionMode(CCmdUI* ui) {
    ui->Enable(!PanelOpen());
    ui->SetRadio(!m_bPanMode && s_nToolState == 0);
}

void CViewrView::OnUpdateToolNone(CCmdUI* ui) {
    ui->Enable(true);
    ui->SetRadio(!PanelOpen() && s_nToolState == 0);
}

void CViewrView::OnSelectAll() {
    // With a drawing tool active this selects the page's drawn objects; otherwise the region
    // becomes the whole page.
    if (s_nToolState != 0) {
        if (CDrawObjList* objects = PageObjects())
            for (CDrawObj* obj : *objects)
                Select(obj, true);
        return;
    }
    if (const ImageRecord* img = PageImage())
        SetRegion(CRect(0, 0, img->width, img->height));
}
