// Printing the page view: the framework's print loop (print dialog, print
// direct, print preview), print on the product's device, fax printing with
// the device's paper, and each page at its physical size with the shrink
// rule and the drawing objects burned into a copy.

#include "viewrprint.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "mainframe.h"
#include "pelmsg03.h"
#include "pelvwr/draw/drawobjlist.h"
#include "pelx/afx/dc.h"
#include "pelx/afx/ids.h"
#include "pelx/afx/printinfo.h"
#include "pelx/afx/printing.h"
#include "pelx/config/regconfig.h"
#include "pelx/imaging/convert.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/paint.h"
#include "pelx/vdi/devicecontrol.h"
#include "viewrapp.h"
#include "viewrcommands.h"
#include "viewrdoc.h"
#include "viewrview.h"

using namespace pelx::viewer;
namespace fs = std::filesystem;

namespace {

constexpr int kPrintToFileDpi = 600;         // the PDF files of PELX_PRINT_TO
constexpr int kPrintBurnInContext = 300610;  // drawing objects into the printed copy

CMainFrame* mainFrame() {
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

bool faxPrinting() {
    const CViewrApp* app = ViewrApp();
    return app && app->m_bJ;
}

// Any code other than Legal and A4 falls back to Letter.
QPageSize pageSizeFor(int paperCode) {
    switch (paperCode) {
        case kPaperLegal:
            return QPageSize(QPageSize::Legal);
        case kPaperA4:
            return QPageSize(QPageSize::A4);
        default:
            return QPageSize(QPageSize::Letter);
    }
}

int pageCount(CViewrDoc* doc) {
    return doc ? std::max(doc->GetPageCount(), 0) : 0;
}

// Page p made current (a page that cannot be loaded leaves the previous one
// current, and that one prints), its image and drawing objects.
pelx::imaging::ImageRecord* printedPage(CViewrDoc* doc, int page) {
    // The returned record still belongs to the document, and null means there is nothing to print.
    // The page change stays in effect, which is why OnEndPrinting goes back to the page noted at
    // the start.
    if (!doc)
        return nullptr;
    if (doc->GetCurrentPage() != page)
        doc->GoToPage(page, 0);
    pelx::imaging::ImageRecord* image = doc->CurrentImage();
    return image && image->allocated() ? image : nullptr;
}

// The shrink question; true keeps shrinking.
bool askShrink(CViewPrintState& state) {
    CViewrApp* app = ViewrApp();
    CMainFrame* frame = mainFrame();
    const std::string text = (app ? app->LoadExpanded(IDS_SHRINK_QUESTION) : std::string()) +
                             "\n\n" + (app ? app->LoadExpanded(IDS_SHRINK_QUESTION2) : "");
    VANTLEMSGREQUEST r{};
    r.cbSize = sizeof r;
    r.hwndOwner = frame ? frame->GetSafeHwnd() : 0;
    r.dwKind = MB_YESNO;
    r.dwStyle = 0xA0000000u | IDS_SHRINK_QUESTION;  // a warning, numbered by its text
    r.dwDeviceId = GetDefaultDeviceID();
    r.hResModule = app ? app->GetResourceHandle() : 0;
    // The message refers to the local string, which must live until the box returns.
    r.text = VantleMsgText(text.c_str());
    r.caption = IDS_SHRINK_CAPTION;
    r.extra[0] = IDS_SHRINK_NOTE;
    // Remembered so that OnEndPrinting enables the main window again after the box.
    state.questionShown = true;
    return VantleMessageBoxIndirectEx(&r, "\\pelviewr\\ViewrPrint", __LINE__) == IDYES;
}

}  // namespace

// Serves two callers: the framework's print loop, which goes on to DoPreparePrinting, and
// PrintOnDevice, which clears frameworkPrinting first and returns early. The page to restore is
// noted before anything can change it, and 0 means none. The maximum is set before
// DoPreparePrinting so that it sees the real range, and is at least 1 even for an empty document.
bool CViewrView::OnPreparePrinting(CPrintInfo* info) {
    CViewrDoc* doc = GetDocument();
    m_print.restorePage = doc ? doc->GetCurrentPage() : 0;
    info->SetMaxPage(static_cast<UINT>(std::max(pageCount(doc), 1)));
    QPrinter* printer = info->m_pPrinter;
    if (printer && printer->outputFormat() == QPrinter::PdfFormat) {
        // The PDF files stand for a 600 dpi printer without margins.
        printer->setResolution(kPrintToFileDpi);
        // Without margins the paint rectangle covers the whole sheet, 5100 by 6600 pixels for
        // Letter at 600 dpi.
        printer->setFullPage(true);
        printer->setPageSize(QPageSize(QPageSize::Letter));
    }
    if (!m_print.frameworkPrinting) {
        // On the product's device: every page, no dialog.
        info->SetPageRange(info->GetMinPage(), info->GetMaxPage());
        return true;
    }
    if (!DoPreparePrinting(info))
        return false;
    if (faxPrinting() && printer) {
        // The printer named on the command line with the device's paper,
        // portrait, one copy, whatever the printer's own defaults are.
        const bool named =
            printer->outputFormat() == QPrinter::PdfFormat || m_strPrinterName.empty() ||
            !QPrinterInfo::printerInfo(QString::fromStdString(m_strPrinterName)).isNull();
        // These settings come after DoPreparePrinting so that they override what it left in the
        // printer. If a printer is named but not installed, the settings are left alone.
        if (named) {
            printer->setPageSize(pageSizeFor(devicePaperCode()));
            printer->setPageOrientation(QPageLayout::Portrait);
            printer->setCopyCount(1);
            // Kept equal to the printer's own copy count, so the two never disagree.
            info->m_nCopies = 1;
        }
    }
    return true;
}

void CViewrView::OnBeginPrinting(CDC*, CPrintInfo* info) {
    // The shrink state lasts for one job: it is shared by the job's pages and cleared here, so an
    // answer does not carry over to the next job.
    m_print.shrink = {};
    m_print.printingPreview = info && info->m_bPreview;
    m_print.lastPage = 0;
    MergeFloatingPicture();
    ClearRegion(false);
}

void CViewrView::OnPrint(CDC* dc, CPrintInfo* info) {
    CViewrDoc* doc = GetDocument();
    CMainFrame* frame = mainFrame();
    const int page = static_cast<int>(info->m_nCurPage);
    if (frame && !info->m_bPreview) {
        frame->BeginProgress();
        // Any result but success is taken as a cancel. m_bCancelled makes PrintOnDevice abort the
        // job, whereas m_bContinuePrinting alone only ends its page loop and keeps what was
        // printed.
        if (frame->OnProgress(0) != pelx::imaging::kSuccess) {
            // Escape: the job is dropped, nothing of it stays queued.
            info->m_bCancelled = true;
            info->m_bContinuePrinting = false;
            return;
        }
    }
    // Long fax jobs do not hold every page: the one printed before goes.
    if (faxPrinting() && doc && page > 1 && !info->m_bPreview)
        doc->FreePageImage(page - 1);
    pelx::imaging::ImageRecord* current = printedPage(doc, page);
    m_print.lastPage = page;
    // A page without an image leaves its sheet empty and the job goes on.
    if (!current)
        return;
    // Drawing objects are burned into a copy of the page; the page stays.
    const pelx::imaging::ImageRecord* image = current;
    // Declared at this level because image may point to it until paintImage is done.
    pelx::imaging::ImageRecord burned;
    CDrawObjList* objects = doc->CurrentObjects();
    if (objects && !objects->IsEmpty()) {
        // Each step runs only if the one before succeeded. On a failure image still points to the
        // page itself, so the page prints without its objects and the error is reported.
        int r = pelx::imaging::copyImage(burned, *current);
        // A copy of 1 or 2 bits per pixel is converted before the objects are drawn into it;
        // deeper copies are used as they are.
        if (r == pelx::imaging::kSuccess && burned.bitsPerPixel <= 2)
            r = pelx::imaging::convertColors(burned, 4, 0);
        if (r == pelx::imaging::kSuccess)
            r = BurnIn(*objects, burned, this, false);
        if (r == pelx::imaging::kSuccess)
            image = &burned;
        else if (CViewrApp* app = ViewrApp())
            app->ReportError(r, kPrintBurnInContext);
    }
    // Across and down carry separate resolutions, because they can differ: a standard fax has
    // about 204 dpi across and 98 down.
    const PrintSize printed =
        printedSize(image->width, image->height, image->xResolution, image->yResolution,
                    dc->GetDeviceCaps(LOGPIXELSX), dc->GetDeviceCaps(LOGPIXELSY));
    const CRect area = info->m_rectDraw;
    CViewrApp* app = ViewrApp();
    // The question is passed as a callback, so it appears only if placePage calls for it.
    m_print.lastPlacement =
        placePage(printed, {area.Width(), area.Height()}, m_print.shrink, app && app->m_bK,
                  m_print.printingPreview, [&] { return askShrink(m_print); });
    QPainter* painter = dc->GetPainter();
    const QRect target(area.left, area.top, m_print.lastPlacement.size.width,
                       m_print.lastPlacement.size.height);
    painter->save();
    // A page larger than the printable area is cut at its right and bottom edges. The save and
    // restore around it keep this clip from reaching later drawing.
    painter->setClipRect(QRect(area.left, area.top, area.Width(), area.Height()));
    pelx::imaging::paintImage(*painter, *image, target);
    painter->restore();
}

void CViewrView::OnEndPrinting(CDC*, CPrintInfo*) {
    // Runs for cancelled jobs too, as PrintOnDevice calls it after leaving its loop for any
    // reason.
    if (CViewrDoc* doc = GetDocument();
        doc && m_print.restorePage > 0 && doc->GetCurrentPage() != m_print.restorePage)
        doc->GoToPage(m_print.restorePage, 0);
    m_print.printingPreview = false;
    if (CMainFrame* frame = mainFrame()) {
        frame->EndProgress();
        if (m_print.questionShown)
            frame->EnableWindow(true);
    }
    m_print.questionShown = false;
}

std::string CViewrView::PrintToFile(const std::string& documentPath) {
    const char* dir = std::getenv("PELX_PRINT_TO");
    // An empty result tells the callers to use a real printer.
    if (!dir || !*dir)
        return {};
    static std::atomic<int> job{0};
    char prefix[16];
    // The counter is shared by the whole process, so printing scan.tif twice first gives
    // 001-scan.tif.pdf and then 002-scan.tif.pdf.
    std::snprintf(prefix, sizeof prefix, "%03d-", ++job);
    const std::string base = std::filesystem::path(documentPath).filename().string();
    return (std::filesystem::path(dir) / (prefix + base + ".pdf")).string();
}

bool CViewrView::RunPrintJob(CPrintInfo& info) {
    CViewrDoc* doc = GetDocument();
    // An output file already set by the caller is kept.
    if (info.m_strOutputFile.empty())
        info.m_strOutputFile = PrintToFile(doc ? doc->GetPathName() : std::string());
    const bool printed = pelx::afx::PrintView(*this, info);
    // Only a failed start brings a message; a job that ends unprinted for another reason just
    // returns false.
    if (info.m_bStartFailed)
        ReportPrintStartFailed();
    return printed;
}

void CViewrView::ReportPrintStartFailed() {
    CViewrApp* app = ViewrApp();
    CMainFrame* frame = mainFrame();
    VantleMessageBox(frame ? frame->GetSafeHwnd() : 0, 0xB0000000u | IDS_PRINT_START_FAILED,
                     GetDefaultDeviceID(), 0, app ? app->GetResourceHandle() : 0,
                     MAKEINTRESOURCE(IDS_PRINT_START_FAILED), nullptr, MB_OK | MB_ICONERROR);
}

void CViewrView::OnFilePrint() {
    CPrintInfo info;
    RunPrintJob(info);
}

void CViewrView::OnFilePrintDirect() {
    CPrintInfo info;
    info.m_bDirect = true;
    info.m_strPrinterName = m_strPrinterName;
    RunPrintJob(info);
}

// Runs its own page loop with the same view callbacks the framework would use: prepare, begin,
// print each page, end. The result is true only if the job was not aborted, the painter ended well
// and, for a device PDF, the finished file got its final name.
bool CViewrView::PrintOnDevice(unsigned from, unsigned to) {
    CViewrDoc* doc = GetDocument();
    CMainFrame* frame = mainFrame();
    m_print.frameworkPrinting = false;
    struct Restore {
        CViewPrintState& s;
        // Resets the flag on every return path, so the next ordinary print takes the
        // DoPreparePrinting route again.
        ~Restore() { s.frameworkPrinting = true; }
    } restore{m_print};

    // The printer: PELX_PRINT_TO, else the device's queue or its own print path.
    QPrinter printer(QPrinter::HighResolution);
    // Stays empty unless the device takes a PDF, and so also marks that case for the clean-up and
    // rename below.
    fs::path devicePdf;
    const std::string toFile = PrintToFile(doc ? doc->GetPathName() : std::string());
    pelx::vdi::DeviceControl device;
    if (!toFile.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(toFile));
    } else {
        pelx::vdi::DeviceControl::PrintTarget target;
        if (!device.printTarget(&target, nullptr)) {
            ReportPrintStartFailed();
            return false;
        }
        // A PDF path wins over a queue. With neither, the printer object keeps its default
        // printer.
        if (!target.pdf.empty()) {
            devicePdf = target.pdf;
            printer.setOutputFormat(QPrinter::PdfFormat);
            // Written under a .part name and renamed when complete, so the final name never shows
            // a half-written file.
            printer.setOutputFileName(QString::fromStdString(devicePdf.string() + ".part"));
        } else if (!target.queue.empty()) {
            printer.setPrinterName(QString::fromStdString(target.queue));
        }
    }
    CPrintInfo info;
    info.m_bDirect = true;
    info.m_pPrinter = &printer;
    // Must come before the painter begins, because the resolution cannot be changed once printing
    // has started.
    if (!OnPreparePrinting(&info))
        return false;
    std::string title = doc ? doc->GetTitle() : std::string();
    if (title.empty() && frame)
        title = frame->GetWindowText();
    printer.setDocName(QString::fromStdString(title.substr(0, 31)));

    if (frame)
        frame->EnableWindow(false);
    QPainter painter;
    const auto dropPart = [&] {
        std::error_code ec;
        if (!devicePdf.empty())
            fs::remove(devicePdf.string() + ".part", ec);
    };
    if (!painter.begin(&printer)) {
        if (frame)
            frame->EnableWindow(true);
        dropPart();
        ReportPrintStartFailed();
        return false;
    }
    bool ok = true;
    int printedPages = 0;
    {
        // The inner block ends the device context before painter.end() is called on the painter it
        // draws with.
        CDC dc(&painter, CDC::Printer);
        OnBeginPrinting(&dc, &info);
        bool first = true;
        for (unsigned page : jobPages(from, to, static_cast<unsigned>(pageCount(doc)))) {
            info.m_nCurPage = page;
            const QRect r = printer.pageLayout().paintRectPixels(printer.resolution());
            info.m_rectDraw = CRect(0, 0, r.width(), r.height());
            OnPrepareDC(&dc, &info);
            // A stop asked for here is a normal end: ok stays true and the pages so far are kept.
            if (!info.m_bContinuePrinting)
                break;
            // A new sheet is started before every page but the first, since begin already opened
            // one; this way no blank sheet follows the last page.
            if (!first && !printer.newPage()) {
                ok = false;
                break;
            }
            first = false;
            dc.SaveDC();
            OnPrint(&dc, &info);
            dc.RestoreDC();
            if (info.m_bCancelled) {
                ok = false;
                break;
            }
            ++printedPages;
        }
        OnEndPrinting(&dc, &info);
    }
    if (!ok) {
        // The abort comes before end so that the job is dropped rather than finished, and the
        // partial file goes last.
        printer.abort();
        painter.end();
        dropPart();
    } else if (!painter.end()) {
        ok = false;
        dropPart();
    } else if (!devicePdf.empty()) {
        std::error_code ec;
        fs::rename(devicePdf.string() + ".part", devicePdf, ec);
        ok = !ec;
        // Pages are counted only for a device PDF that has reached its final name; jobs to a queue
        // or to PELX_PRINT_TO are not counted here.
        if (ok)
            device.countPrinted(printedPages, nullptr);
    }
    if (frame)
        frame->EnableWindow(true);
    return ok;
}

void CViewrView::OnFilePrintOnDevice() {
    PrintOnDevice(1, kNoPageLimit);
}

// The printing commands that are not the framework's: print on the device,
// and when printing is allowed.
class CPrintCommands : public CCmdTarget {
    PELX_DECLARE_MESSAGE_MAP()
public:
    explicit CPrintCommands(CViewrView& view) : view_(view) {}
    void OnPrintOnDevice() { view_.OnFilePrintOnDevice(); }
    void OnUpdatePrint(CCmdUI* ui) {
        // Print is off in fax preview, while a panel is open, and when there is no application
        // object.
        const CViewrApp* app = ViewrApp();
        ui->Enable(app && app->m_nRunMode != kModeFaxPreview && !app->m_bPanelOpen);
    }

private:
    // Held by reference, so the view must outlive this object.
    CViewrView& view_;
};

const CMessageMap* CPrintCommands::ThisMap() {
    // Built once on first use and chained to the base class's map. The update handler covers
    // ID_FILE_PRINT only, not the device command.
    static const CMessageMap map =
        MessageMapOf<CPrintCommands>(CCmdTarget::ThisMap())
            .Command(ID_FILE_PRINT_DEVICE, &CPrintCommands::OnPrintOnDevice)
            .UpdateUI(ID_FILE_PRINT, &CPrintCommands::OnUpdatePrint);
    return &map;
}

std::unique_ptr<CCmdTarget> MakePrintCommands(CViewrView& view) {
    return std::make_unique<CPrintCommands>(view);
}
