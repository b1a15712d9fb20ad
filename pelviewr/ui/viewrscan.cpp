// Scanning into the page view: the view is the scan client's notify window,
// grows the page row by row as the device delivers and paints each new row
// at once; at the end the result becomes the document's pages.

#include <QMdiSubWindow>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mainframe.h"
#include "pelsci03.h"
#include "pelx/afx/dc.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/paint.h"
#include "pelx/viewer/runmode.h"
#include "pelx/viewer/scanrows.h"
#include "viewrapp.h"
#include "viewrdoc.h"
#include "viewrids.h"
#include "viewrmail.h"
#include "viewrview.h"

using namespace pelx::viewer;
using namespace pelx::imaging;

namespace {
// Carries a scan from its setup to the finished pages of the document. OnScanSetup empties the
// document and gets the parameters in one of three ways: from a scan client already known, from
// the start program through OnCopyData and OnScanAcquire, or from the scan dialog through
// OnScanDialog. Each way leads to StartAcquisition, after which RowCallBackProc passes rows to
// OnScanRow and notices reach OnScanNotify until endScan takes over the result. The frame's
// m_bScanning tells whether a scan is under way, and app->m_hScanClient holds its client, set to 0
// once that is unregistered.
constexpr SHORT kScanMask = 252;
constexpr WPARAM kLauncherCannotStart = 4;

CMainFrame* mainFrame() {
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

void setScanning(bool on) {
    if (auto* f = mainFrame())
        f->m_bScanning = on;
}

// Without a main frame this is false, so the handlers that ask it refuse their messages.
bool scanning() {
    auto* f = mainFrame();
    return f && f->m_bScanning;
}

// Does nothing unless both a window and a message number are known. The message is posted, so the
// viewer does not wait for the other program.
void postToLauncher(WPARAM w, LPARAM l) {
    auto* app = ViewrApp();
    if (app && app->m_hNotifyWnd && app->m_nNotifyMsg)
        ::PostMessage(static_cast<HWND>(app->m_hNotifyWnd), UINT(app->m_nNotifyMsg), w, l);
}

// Bytes of a packed bitmap from its header (info header, colour table, bits).
size_t packedDibSize(const uint8_t* dib) {
    uint32_t headerSize;
    int32_t width, height;
    uint16_t bits;
    uint32_t used;
    // The fields are copied out because the bitmap need not be aligned for direct access. The
    // first 36 bytes are read before any check, so the caller must pass at least a whole header.
    std::memcpy(&headerSize, dib, 4);
    std::memcpy(&width, dib + 4, 4);
    std::memcpy(&height, dib + 8, 4);
    std::memcpy(&bits, dib + 14, 2);
    std::memcpy(&used, dib + 32, 4);
    // A negative height is valid and means rows stored from the top down. A result of 0 tells the
    // caller that the bitmap cannot be used.
    if (headerSize < 40 || width <= 0 || height == 0 || bits == 0 || bits > 32)
        return 0;
    // A count of 0 means the full table, 256 entries at 8 bits; above 8 bits no table is counted.
    const uint64_t colours = bits <= 8 ? (used ? used : 1u << bits) : 0;
    // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 units, so
    // 32 bytes. With a height of -5, a 40-byte header and no table the total is 40 + 5 * 32 = 200.
    const uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4;
    // Widened before the sign changes, because the smallest 32-bit value has no positive
    // counterpart in 32 bits.
    const uint64_t rows = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
    const uint64_t total = headerSize + colours * 4 + stride * rows;
    return total > kMaxImageBytes ? 0 : size_t(total);
}
}  // namespace

// For the road benchmark: when each step of a scan was reached, on the
// system's monotonic clock (comparable between processes), written with the
// scan-done line to $PELX_SCAN_TIMES_LOG.
namespace {
// A time of 0 means that the step has not been reached; OnScanRow relies on this to record the
// first row only once.
struct RoadTimes {
    int64_t handed = 0, firstRow = 0, lastRow = 0;
};
RoadTimes g_roadTimes;
int64_t monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

// The device library calls this with each row while a page arrives.
extern "C" __attribute__((visibility("default"))) LONG RowCallBackProc(DWORD, PEEKROWREC* row,
                                                                       void* data) {
    // data is the CScanState that StartAcquisition handed to the library. Without the application,
    // a view or a row there is nowhere to put the data, and the scan is cancelled.
    auto* state = static_cast<CScanState*>(data);
    if (!ViewrApp() || !state || !state->view || !row)
        return kRowCancel;
    return state->view->OnScanRow(*row);
}

// A cancel can come from this view's own command or from the main frame, and either is enough.
bool CViewrView::cancelRequested() const {
    auto* f = mainFrame();
    return m_bCancelRequested || (f && f->m_bCancelRequest);
}

LONG CViewrView::OnScanRow(const PEEKROWREC& rec) {
    CViewrDoc* doc = GetDocument();
    auto* app = ViewrApp();
    if (!doc || !app || !doc->m_pScanState)
        return kRowCancel;
    // Tested before the stop request, so cancel wins when both are set. The value returned tells
    // the library whether to go on; an error code from the kit is passed back the same way.
    if (cancelRequested())
        return kRowCancel;
    if (m_bStopRequested)
        return kRowStop;
    CScanState& s = *doc->m_pScanState;
    g_roadTimes.lastRow = monotonicNs();
    if (!g_roadTimes.firstRow)
        g_roadTimes.firstRow = g_roadTimes.lastRow;
    const ScanRow row{rec.pRowData, rec.dwLength, rec.dwWidth, rec.wBitsPerPixel};
    ImageRecord& image = *s.target.image;
    bool grew = false;
    // An image with no height or no memory marks the first row of a page. The page is then created
    // from the width and depth of that row.
    if (image.height == 0 || !image.allocated()) {
        // Zeroed, so that a failed query reads as a scan without OCR.
        ScnParameters params{};
        ScnGetParameter(HSCANCLIENT(app->m_hScanClient), &params);
        app->m_bOcrPending = params.OcrScan != 0;
        if (const int r = startScanPage(s.target, row, params.XResolution); r != kSuccess) {
            app->ReportError(r, CONTEXT_SCAN_ROWS, __LINE__);
            return r;
        }
        const int clientWidth = std::max(1, AfxGetMainWnd()->GetWidget()->width() - 25);
        // Fits the row's width into the main window less 25 pixels: a window 1025 wide and a row
        // of 2000 pixels give 50 percent. The minimum of 1 matters because paintScanned divides by
        // the zoom.
        m_nZoom = std::max(1, int(100LL * clientWidth / std::max<uint32_t>(1, rec.dwWidth)));
        grew = true;
    }
    bool enlarged = false;
    if (const int r = appendScanRow(s.target, row, &enlarged); r != kSuccess) {
        app->ReportError(r, CONTEXT_SCAN_ROWS, __LINE__);
        return r;
    }
    const int zoomedWidth = int(int64_t(image.width) * m_nZoom / 100);
    const int y0 = int(int64_t(s.target.rows - 1) * m_nZoom / 100);
    // The strip of the newest row is at least one pixel high. At 50 percent, row 101 runs from 50
    // to 50 after rounding and is widened to 51.
    const int y1 = std::max(y0 + 1, int(int64_t(s.target.rows) * m_nZoom / 100));
    // The scroll range changes only when the image itself got larger, not for each row.
    if (grew || enlarged)
        SetScrollSizes(MM_TEXT, CSize(zoomedWidth, int(int64_t(image.height) * m_nZoom / 100)));
    // The view follows the newest row; only that row is painted.
    QWidget* w = GetPaintWidget();
    // The row is already stored, so the scan goes on without a window to paint in.
    if (!w)
        return kRowGoOn;
    const CPoint pos = GetScrollPosition();
    // Scrolls just far enough to bring the new row to the lower edge; the horizontal position
    // stays.
    if (y1 - pos.y > w->height())
        ScrollToPosition(CPoint(pos.x, y1 - w->height()));
    // Read again because the scroll above may have moved the view, and the strip must be placed
    // relative to where it is now.
    const CPoint now = GetScrollPosition();
    w->update(QRect(-now.x, y0 - now.y, zoomedWidth, y1 - y0));
    return kRowGoOn;
}

void CViewrView::paintScanned(QPainter& p) {
    CViewrDoc* doc = GetDocument();
    const QRect clip = p.clipBoundingRect().toAlignedRect();
    static const ImageRecord none;
    const ImageRecord& image = doc->CurrentImage() ? *doc->CurrentImage() : none;
    // During a scan the image can have room for more rows than have arrived, so the received count
    // limits the drawing. Afterwards the image's own height holds.
    const int rows = doc->m_pScanState && scanning() ? doc->m_pScanState->target.rows
                                                     : (image.allocated() ? image.height : 0);
    const int w = int(int64_t(image.width) * m_nZoom / 100);
    const int h = int(int64_t(rows) * m_nZoom / 100);
    const QRect page(0, 0, w, h);
    const QRect all = clip.isEmpty() ? QRect(0, 0, 1 << 15, 1 << 15) : clip;
    // Grey around the page, the page's rows as received.
    p.fillRect(QRect(w, all.top(), std::max(0, all.right() - w + 1), all.height()),
               QColor(0x80, 0x80, 0x80));
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. The limit of 0 means no
    // grey is drawn where the page covers the whole area.
    p.fillRect(QRect(all.left(), h, all.width(), std::max(0, all.bottom() - h + 1)),
               QColor(0x80, 0x80, 0x80));
    if (rows <= 0 || !image.allocated())
        return;
    const QRect want = clip.isEmpty() ? page : clip.intersected(page);
    if (want.isEmpty())
        return;
    // Only the source rows behind the rectangle painted.
    const int top = int(int64_t(want.top()) * 100 / m_nZoom);
    // Rounds outward by one row, but not past the rows received. At 50 percent, window rows 10 to
    // 19 need source rows from 20 up to 41.
    const int bottom = std::min(rows, int(int64_t(want.bottom() + 1) * 100 / m_nZoom) + 1);
    const QRect src(0, top, image.width, std::max(1, bottom - top));
    // Worked out back from the whole source rows instead of the clip, so each row lands at the
    // same place whichever strip is painted. Source rows 20 to 41 at 50 percent give a top of 10
    // and a height of 20 - 10 = 10.
    const QRect dst(
        0, int(int64_t(top) * m_nZoom / 100), w,
        std::max(1, int(int64_t(bottom) * m_nZoom / 100) - int(int64_t(top) * m_nZoom / 100)));
    paintImage(p, image, dst, src, kDisplaySmooth);
}

// Only sets a flag, which the next row answers with kRowStop. endScan does not look at it, so the
// rows received so far are kept.
void CViewrView::OnScanStop() {
    m_bStopRequested = true;
}

// Unlike a stop, this is looked at again in endScan, which then drops the result and closes the
// viewer.
void CViewrView::OnScanCancel() {
    m_bCancelRequested = true;
}

void CViewrView::OnUpdateScanCommand(CCmdUI* ui) {
    ui->Enable(scanning());
}

// The flag goes off first, so scan messages still on their way are turned down. WM_CLOSE is
// posted, which lets the calling handler finish before the window closes.
void CViewrView::closeViewer() {
    setScanning(false);
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_CLOSE);
}

LRESULT CViewrView::OnScanSetup(WPARAM kind, LPARAM) {
    auto* app = ViewrApp();
    CViewrDoc* doc = GetDocument();
    if (!app || !doc)
        return 0;
    doc->TruncatePages(1);
    doc->m_bTemporary = false;
    doc->m_bScanned = true;
    m_bStopRequested = m_bCancelRequested = false;
    ImageRecord* first = doc->ScanPageImage();
    // The page keeps its place in the document but loses its picture; a height of 0 is what makes
    // OnScanRow start a new page.
    freeImage(*first);
    first->height = 0;
    const std::string title = "scan" + std::to_string(app->m_nTitleCounter);
    // Counts from 1 to 999 and then starts again: 5 gives 6, and 999 gives 999 % 999 + 1 = 1.
    app->m_nTitleCounter = app->m_nTitleCounter % 999 + 1;
    doc->SetTitle(title);
    // Must be on before any of the ways below is taken, because OnCopyData, OnScanAcquire and
    // OnScanDialog return at once when no scan is under way.
    setScanning(true);
    const HSCANCLIENT known = HSCANCLIENT(app->m_hScanClient);
    // A client is already known, so its parameters are copied to a client of the view's own and
    // the scan starts without a dialog.
    if (kind == kNewScanClient && known) {
        doc->m_nType = kTypeBmp;
        ScnParameters params{};
        HSCANCLIENT mine = 0;
        if (known && ScnGetParameter(known, &params) == SCN_OK)
            mine = ScnRegisterClient("ScanView", 0, 0, -1);
        if (mine && ScnSetParameter(mine, &params) == SCN_OK) {
            app->m_hScanClient = mine;
            // From here on the client is the viewer's own, so endScan puts the result into the
            // pages and does not pass it to the start program.
            app->m_bClientGiven = false;
            if (StartAcquisition())
                return 0;
        }
        // Reached when any of the steps failed; the client may not exist yet.
        if (mine)
            ScnUnregisterClient(mine);
        app->m_hScanClient = 0;
        closeViewer();
        postToLauncher(kLauncherCannotStart, 0);
        return 0;
    }
    if (kind == kNewScanClient) {
        // The menu's scan with no client yet: the scan dialog asks.
        doc->m_nType = kTypeBmp;
    } else {
        doc->m_nType = app->m_nRunMode == kModeEmail ? kTypeJpeg : kTypeTiff;
    }
    if (kind != kNewScanClient && app->m_hNotifyWnd) {
        // The start program answers with the parameters (WM_COPYDATA).
        postToLauncher(WPARAM(GetSafeHwnd()), 0);
        return 0;
    }
    const HSCANCLIENT client = ScnRegisterClient("ScanView", 0, 0, -1);
    app->m_hScanClient = client;
    // The dialog answers later with WM_VIEWER_SCAN_DIALOG, so the client must stay registered
    // unless the dialog fails to open.
    if (!client || !ScnDisplayUserInfc(client, GetSafeHwnd(), 0, WM_VIEWER_SCAN_DIALOG)) {
        if (client)
            ScnUnregisterClient(client);
        app->m_hScanClient = 0;
        closeViewer();
    }
    return 0;
}

LRESULT CViewrView::OnCopyData(WPARAM sender, LPARAM data) {
    // Taken before any check, and it resets the row times of an earlier scan to 0.
    g_roadTimes = RoadTimes{monotonicNs()};
    auto* app = ViewrApp();
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(data);
    if (!app || !cds)
        return 0;
    if (!scanning())
        return 0;
    if (!acceptScanParameters(uintptr_t(sender), uintptr_t(app->m_hNotifyWnd),
                              uintptr_t(cds->dwData), uint32_t(cds->cbData)) ||
        !cds->lpData) {
        // Anything but the launcher's 40 bytes counts as the user's cancel.
        std::fprintf(stderr, "pelvwr03: scan hand-off refused (window %lu, id %lu, %lu bytes)\n",
                     static_cast<unsigned long>(sender), static_cast<unsigned long>(cds->dwData),
                     static_cast<unsigned long>(cds->cbData));
        closeViewer();
        return 1;
    }
    // The data belongs to the sender and is valid only while WM_COPYDATA is handled, so it is
    // copied. The check above has to come first, since a fixed number of bytes is read.
    std::memcpy(&app->m_scanParameters, cds->lpData, sizeof app->m_scanParameters);
    // Posted instead of called, so the sender gets its answer before the scan starts.
    PostMessage(WM_VIEWER_SCAN_ACQUIRE);
    return 1;
}

LRESULT CViewrView::OnScanAcquire(WPARAM, LPARAM) {
    auto* app = ViewrApp();
    if (!app || !scanning())
        return 0;
    const HSCANCLIENT client = ScnRegisterClient("ScanView", 0, 0, -1);
    // Stored before the chain below, because StartAcquisition takes the client from here.
    app->m_hScanClient = client;
    ScnParameters params;
    std::memcpy(&params, app->m_scanParameters, sizeof params);
    if (client && ScnSetParameter(client, &params) == SCN_OK && StartAcquisition())
        return 0;
    if (client)
        ScnUnregisterClient(client);
    app->m_hScanClient = 0;
    closeViewer();
    return 0;
}

LRESULT CViewrView::OnScanDialog(WPARAM code, LPARAM) {
    auto* app = ViewrApp();
    if (!app || !scanning())
        return 0;
    const HSCANCLIENT client = HSCANCLIENT(app->m_hScanClient);
    // The dialog is closed whatever the answer was, and before the scan starts.
    ScnCloseUserInfc(client);
    if (code == SCN_NOTIFY_UI_OK) {
        app->BeginWaitCursor();
        const bool ok = StartAcquisition();
        app->EndWaitCursor();
        if (ok)
            return 0;
    }
    // Any answer but OK ends here, as does a scan that failed to start.
    ScnUnregisterClient(client);
    app->m_hScanClient = 0;
    closeViewer();
    return 0;
}

bool CViewrView::StartAcquisition() {
    auto* app = ViewrApp();
    CViewrDoc* doc = GetDocument();
    if (!app || !doc)
        return false;
    // The document owns the state because the library keeps a pointer to it while rows arrive; it
    // must not be freed before the scan ends.
    if (!doc->m_pScanState)
        doc->m_pScanState = std::make_unique<CScanState>();
    CScanState& s = *doc->m_pScanState;
    // Starts on the document's scan page with no rows counted.
    s.target = ScanTarget{doc->ScanPageImage(), 0, 0};
    s.view = this;
    s.paletteBuilt = false;
    s.pageNotices = 0;
    app->m_bOcrPending = false;
    doc->m_pRowCallBack = RowCallBackProc;
    // The state has to be complete by now, since the library can deliver rows from this call on.
    // After a failure the client is left to the caller, which unregisters it.
    const SHORT r = ScnStartImageAcquire(HSCANCLIENT(app->m_hScanClient), GetSafeHwnd(), kScanMask,
                                         WM_VIEWER_SCAN_NOTIFY, 0, doc->m_pRowCallBack, &s);
    if (r != SCN_OK)
        return false;
    // The window comes to the front only once the scan has started, so a failed start does not
    // show it.
    if (QWidget* main = AfxGetMainWnd()->GetWidget()) {
        main->show();
        main->raise();
        main->activateWindow();
    }
    // The page being scanned fills the main window.
    if (auto* child = dynamic_cast<CMDIChildWnd*>(GetParentFrame()))
        if (child->GetSubWindow())
            child->GetSubWindow()->showMaximized();
    return true;
}

LRESULT CViewrView::OnScanNotify(WPARAM code, LPARAM value) {
    CViewrDoc* doc = GetDocument();
    if (!doc || !doc->m_pScanState)
        return 0;
    if (code == SCN_NOTIFY_NEW_PAGE) {
        CScanState& s = *doc->m_pScanState;
        // The first notice of a scan is its first page.
        if (++s.pageNotices == 1)
            return 0;
        // The page before is closed while the target still points at it; then the target moves to
        // a new page with no rows. With three pages, the second and third notices do this, and the
        // last page is left for resultIntoPages.
        finishScanPage(s.target);
        s.target = ScanTarget{&doc->BeginScanPage()->m_image, 0, 0};
        doc->UpdateAllViews(nullptr, 16, nullptr);
        return 0;
    }
    if (code == SCN_NOTIFY_DONE || code == SCN_NOTIFY_ERROR || code == 4)
        endScan(code, value);
    return 0;
}

void CViewrView::endScan(WPARAM code, LPARAM value) {
    auto* app = ViewrApp();
    CViewrDoc* doc = GetDocument();
    // Switched off first, so paintScanned uses the image's height from now on and the scan
    // commands are disabled.
    setScanning(false);
    if (!app || !doc)
        return;
    const HSCANCLIENT client = HSCANCLIENT(app->m_hScanClient);
    // Nothing is kept after a cancel, an error or a value of 1. The document is marked unmodified
    // before the viewer closes.
    if (cancelRequested() || code == SCN_NOTIFY_ERROR || value == 1) {
        ScnUnregisterClient(client);
        app->m_hScanClient = 0;
        doc->SetModifiedFlag(false);
        closeViewer();
        return;
    }
    // The result is meant for somewhere else here, so it is not turned into pages. For a client
    // that was given, the notice is passed on to the start program unchanged.
    if (app->m_bOcrPending || app->m_bClientGiven) {
        doc->SetModifiedFlag(false);
        closeViewer();
        if (app->m_bClientGiven)
            postToLauncher(code, value);
        return;
    }
    doc->SetModifiedFlag(true);
    app->BeginWaitCursor();
    const bool ok = resultIntoPages(value);
    app->EndWaitCursor();
    if (!ok) {
        doc->SetModifiedFlag(false);
        closeViewer();
        return;
    }
    if (app->m_nRunMode == kModeEmail)
        ShowEmailBarAfterScan(app->m_pMainFrame);
    // Fitted: the page's longer side into the window.
    const QWidget* w = GetPaintWidget();
    const ImageRecord& page = *doc->ScanPageImage();
    if (w && page.width > 0 && page.height > 0) {
        // Leaves 8 pixels of margin. A page of 1000 x 2000 in a window 1008 high gives 1000 /
        // 2000, so 50 percent; results under 20 are raised to 20.
        const double basis = page.width > page.height ? double(w->width() - 8) / page.width
                                                      : double(w->height() - 8) / page.height;
        m_nZoom = std::max(20, int(100 * basis));
    }
    // Also covers the case without a window or page size, where the zoom chosen in OnScanRow is
    // still in force and may be as low as 1.
    m_nZoom = std::max(5, m_nZoom);
    SetScrollSizes(MM_TEXT, CSize(int(int64_t(page.width) * m_nZoom / 100),
                                  int(int64_t(page.height) * m_nZoom / 100)));
    doc->UpdateAllViews(nullptr, 2, nullptr);
    Invalidate();
    // After a single page the client is given up. Otherwise only its session ends, and the handle
    // stays in m_hScanClient.
    if (doc->m_nPageCount == 1 && !app->m_bOcrPending) {
        ScnUnregisterClient(client);
        app->m_hScanClient = 0;
    } else {
        ScnDestroyScanSession(client);
    }
    app->m_bScanStart = false;
    if (const char* log = std::getenv("PELX_SCAN_TIMES_LOG"); log && *log)
        if (FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "handed=%lld first_row=%lld last_row=%lld shown=%lld\n",
                         static_cast<long long>(g_roadTimes.handed),
                         static_cast<long long>(g_roadTimes.firstRow),
                         static_cast<long long>(g_roadTimes.lastRow),
                         static_cast<long long>(monotonicNs()));
            std::fclose(f);
        }
    // For scripts and tests: what the finished scan made.
    if (const char* log = std::getenv("PELX_SCAN_DONE_LOG"); log && *log)
        if (FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "pages=%d width=%d height=%d bits=%d mode=%d estimate=%llu\n",
                         doc->m_nPageCount, page.width, page.height, page.bitsPerPixel,
                         app->m_nRunMode, static_cast<unsigned long long>(doc->m_nEstimatedSize));
            std::fclose(f);
        }
}

bool CViewrView::resultIntoPages(LPARAM value) {
    auto* app = ViewrApp();
    CViewrDoc* doc = GetDocument();
    CScanState& s = *doc->m_pScanState;
    int r = kSuccess;
    char file[512] = {};
    const HSCANCLIENT client = HSCANCLIENT(app->m_hScanClient);
    // value comes from a window message and would be read as a pointer, so the library must first
    // confirm it as its own image.
    if (value != 0 && !ScnIsMemoryImage(client, reinterpret_cast<const void*>(value))) {
        // Not the scan library's image of this process: never read as one.
        std::fprintf(stderr, "pelvwr03: scan notice with a foreign result %ld ignored\n",
                     long(value));
        r = kErrInvalidParameter;
    } else if (value != 0) {
        // An image in memory: the scan library's own notice in this process.
        const auto* dib = reinterpret_cast<const uint8_t*>(value);
        // The message carries no length, so the size comes from the bitmap's header; 0 means it is
        // unusable.
        const size_t size = packedDibSize(dib);
        r = size ? fromPackedDib({dib, size}, *doc->ScanPageImage()) : kErrInvalidParameter;
        doc->m_nType = doc->m_nPageCount == 1 ? kTypeBmp : kTypeTiff;
    } else if (ScnGetImageFileName(client, file, sizeof file) == SCN_OK && file[0] &&
               doc->m_nPageCount > 1) {
        // A feeder scan: the document opens on page 1, read from the file;
        // the later pages keep the rows they received.
        finishScanPage(s.target);
        doc->SelectPage(1);
        LoadOptions first;
        first.page = 1;
        ImageRecord* page = doc->CurrentImage();
        r = page ? CViewrApp::KitCall([&] { return loadFile(file, *page, first); })
                 : kErrInvalidParameter;
        doc->m_nType = kTypeTiff;
    } else if (ScnGetImageFileName(client, file, sizeof file) == SCN_OK && file[0]) {
        // The height is kept from before loading; if it is negative, the row order of the loaded
        // image is turned round below.
        const int32_t height = fixBitmapHeader(file, true);
        ImageRecord& page = *doc->ScanPageImage();
        r = CViewrApp::KitCall([&] { return loadFile(file, page); });
        if (r == kSuccess && height < 0)
            page.orientation =
                page.orientation == RowOrder::TopDown ? RowOrder::BottomUp : RowOrder::TopDown;
    } else {
        // With neither a memory image nor a file, the rows received are the result, and the page
        // only needs closing.
        r = finishScanPage(s.target);
    }
    // Each branch above leaves its result in r, so a failure is reported once here, and false
    // makes endScan close the viewer.
    if (r != kSuccess) {
        app->ReportError(r, CONTEXT_SCAN_RESULT, __LINE__);
        return false;
    }
    return true;
}
