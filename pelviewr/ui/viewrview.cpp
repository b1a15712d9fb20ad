#include "viewrview.h"

#include <QPainter>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "mainframe.h"
#include "pelx/afx/dc.h"
#include "pelx/afx/ids.h"
#include "pelx/afx/printinfo.h"
#include "pelx/afx/printing.h"
#include "pelx/imaging/paint.h"
#include "pelx/viewer/greyreduction.h"
#include "pelx/viewer/runmode.h"
#include "viewrapp.h"
#include "viewrdoc.h"
#include "viewrids.h"

using namespace pelx::viewer;

const CMessageMap* CViewrView::ThisMap() {
    static const CMessageMap map =
        MessageMapOf<CViewrView>(CScrollView::ThisMap())
            .Command(ID_VIEW_FIT, &CViewrView::OnViewFit)
            .Command(ID_FILE_PRINT_DIRECT, &CViewrView::OnFilePrintDirect)
            .UpdateUI(ID_PANE_MEASURE, &CViewrView::OnUpdatePane)
            .Command(ID_SCAN_STOP, &CViewrView::OnScanStop)
            .Command(ID_SCAN_CANCEL, &CViewrView::OnScanCancel)
            .UpdateUI(ID_SCAN_STOP, &CViewrView::OnUpdateScanCommand)
            .UpdateUI(ID_SCAN_CANCEL, &CViewrView::OnUpdateScanCommand)
            .Message(WM_VIEWER_SCAN_SETUP, &CViewrView::OnScanSetup)
            .Message(WM_COPYDATA, &CViewrView::OnCopyData)
            .Message(WM_VIEWER_SCAN_DIALOG, &CViewrView::OnScanDialog)
            .Message(WM_VIEWER_SCAN_ACQUIRE, &CViewrView::OnScanAcquire)
            .Message(WM_VIEWER_SCAN_NOTIFY, &CViewrView::OnScanNotify);
    return &map;
}

CViewrDoc* CViewrView::GetDocument() const {
    return static_cast<CViewrDoc*>(m_pDocument);
}

namespace {
// The kit's display options from the viewer's settings.
uint32_t displayOptions() {
    using namespace pelx::imaging;
    uint32_t o = kDisplaySmooth;
    if (auto* app = ViewrApp()) {
        if (app->m_settings.blackWhiteView == kBwGray)
            o |= kDisplayGrayView;
        else if (app->m_settings.blackWhiteView == kBwBlack)
            o |= kDisplayBlackView;
        if (app->m_settings.paletteMode == 0)
            o |= kDisplayFixedPalette;
    }
    return o;
}

// The page's rectangle fitted into `area`, keeping its shape.
QRect fitted(const QRect& area, int w, int h) {
    if (w <= 0 || h <= 0)
        return {};
    const double s = std::min(double(area.width()) / w, double(area.height()) / h);
    const int pw = std::max(1, int(w * s)), ph = std::max(1, int(h * s));
    return {area.left() + (area.width() - pw) / 2, area.top() + (area.height() - ph) / 2, pw, ph};
}
}  // namespace

void CViewrView::OnDraw(CDC* dc) {
    QPainter* p = dc->GetPainter();
    const CRect client = GetClientRect();
    const QRect area(0, 0, client.Width(), client.Height());
    p->fillRect(area, QColor(0x80, 0x80, 0x80));
    CViewrDoc* doc = GetDocument();
    if (doc && doc->m_bScanned) {
        paintScanned(*p);
        return;
    }
    const pelx::imaging::ImageRecord* image = doc ? doc->CurrentImage() : nullptr;
    if (!image || !image->allocated())
        return;
    const pelx::imaging::ImageRecord& current = *image;
    const QRect page = fitted(area.adjusted(8, 8, -8, -8), current.width, current.height);
    p->fillRect(page.translated(3, 3), QColor(0x50, 0x50, 0x50));
    const uint32_t options = displayOptions();
    const bool oneBit = current.bitsPerPixel == 1;
    const bool greyView = (options & pelx::imaging::kDisplayGrayView) != 0;
    if (page.width() * 3 < current.width * 2 && (!oneBit || greyView)) {
        // A page shown small: averaged once per size and kept, so that
        // repaints (and the first paint of a large page) stay quick and thin
        // strokes stay visible. 1-bit pages count light pixels per block.
        const qreal ratio = p->device() ? p->device()->devicePixelRatioF() : 1.0;
        const QSize want = page.size() * ratio;
        if (displayCache_.size() != want || displayCacheOf_ != current.pixels.data()) {
            if (oneBit) {
                const GreyImage grey =
                    reduceToGrey(current, reductionFactor(current.width, want.width()));
                const QImage small(grey.pixels.data(), grey.width, grey.height, grey.width,
                                   QImage::Format_Grayscale8);
                displayCache_ = small.scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            } else {
                displayCache_ = pelx::imaging::toQImage(current).scaled(want, Qt::IgnoreAspectRatio,
                                                                        Qt::SmoothTransformation);
            }
            displayCacheOf_ = current.pixels.data();
        }
        p->drawImage(page, displayCache_);
    } else {
        pelx::imaging::paintImage(*p, current, page, QRect(), options);
    }
    // The cold-start benchmark measures start-up to this first paint.
    static const bool exitAfterPaint = std::getenv("PELX_EXIT_AFTER_FIRST_PAINT") != nullptr;
    if (exitAfterPaint)
        std::_Exit(0);
}

void CViewrView::OnInitialUpdate() {
    SetScrollSizes(MM_TEXT, CSize(1, 1));
    CScrollView::OnInitialUpdate();
    // A scan document starts its scan once the start-up has finished.
    auto* app = ViewrApp();
    if (app && (app->m_nNewDocKind == kNewScanAtStart || app->m_nNewDocKind == kNewScanClient))
        PostMessage(WM_VIEWER_SCAN_SETUP, app->m_nNewDocKind, 0);
}

void CViewrView::OnUpdatePane(CCmdUI* ui) {
    // In e-mail mode the pane shows the estimated size of the file sent.
    ui->Enable(true);
    CViewrDoc* doc = GetDocument();
    auto* app = ViewrApp();
    if (app && app->m_nRunMode == kModeEmail && doc && doc->m_nEstimatedSize)
        ui->SetText(std::to_string((doc->m_nEstimatedSize + 1023) / 1024) + " KB");
    else
        ui->SetText("");
}

void CViewrView::OnViewFit() {
    Invalidate();
}

void CViewrView::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    // Escape asks the running kit operation to stop.
    // framework: keys arrive as Qt's key codes, not the system's VK_ codes.
    if (key == 0x1B || key == static_cast<UINT>(Qt::Key_Escape)) {
        if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
            frame->RequestCancel();
        return;
    }
    CScrollView::OnKeyDown(key, repeat, flags);
}

bool CViewrView::OnPreparePrinting(CPrintInfo* info) {
    info->SetMaxPage(1);
    return DoPreparePrinting(info);
}

void CViewrView::OnPrint(CDC* dc, CPrintInfo* info) {
    CViewrDoc* doc = GetDocument();
    const pelx::imaging::ImageRecord* image = doc ? doc->CurrentImage() : nullptr;
    if (!image || !image->allocated())
        return;
    const CRect r = info->m_rectDraw;
    const QRect page =
        fitted(QRect(r.left, r.top, r.Width(), r.Height()), image->width, image->height);
    pelx::imaging::paintImage(*dc->GetPainter(), *image, page);
}

std::string CViewrView::PrintToFile(const std::string& documentPath) {
    const char* dir = std::getenv("PELX_PRINT_TO");
    if (!dir || !*dir)
        return {};
    static std::atomic<int> job{0};
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%03d-", ++job);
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
