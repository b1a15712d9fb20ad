/*
 * Prints a view or shows its preview, with both sharing RunPrintLoop. PrintView sets up the
 * printer, lets the view prepare the job and then runs the loop; PrintPreview runs the loop each
 * time the dialog asks for a repaint. The view supplies the content through its OnBeginPrinting,
 * OnPrint and OnEndPrinting calls.
 */
#include "pelx/afx/printing.h"

#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <filesystem>

#include "pelx/afx/commondialogs.h"
#include "pelx/afx/dc.h"
#include "pelx/afx/ids.h"
#include "pelx/afx/printinfo.h"
#include "pelx/afx/prompts.h"
#include "pelx/afx/view.h"

namespace pelx::afx {
namespace {
// Set only while PrintView calls OnPreparePrinting; at other times PreparePrinting shows no
// dialog.
QPrinter* g_printer = nullptr;  // the job being prepared
}

bool PreparePrinting(CView& view, CPrintInfo& info) {
    if (info.m_bDirect || info.m_bPreview || !info.m_strOutputFile.empty() || !g_printer)
        return true;
    CPrintDialog dlg(false, g_printer, view.GetWidget());
    return dlg.DoModal(&info) == AFX_IDOK;
}

bool RunPrintLoop(CView& view, CPrintInfo& info, QPrinter& printer) {
    info.m_pPrinter = &printer;
    QPainter painter;
    if (!painter.begin(&printer)) {
        // Tells a failed start from a cancelled job; the view's printing callbacks have not run at
        // this point.
        info.m_bStartFailed = true;
        return false;
    }
    {
        // The inner scope destroys the CDC before the painter it draws on is ended.
        CDC dc(&painter, CDC::Printer);
        view.OnBeginPrinting(&dc, &info);
        bool first = true;
        // Read after OnBeginPrinting, so the view can still set its page range there; later
        // changes to the end page have no effect.
        const UINT last = info.GetToPage();
        for (UINT page = info.GetFromPage(); page <= last && info.m_bContinuePrinting; ++page) {
            info.m_nCurPage = page;
            const QRect r = printer.pageLayout().paintRectPixels(printer.resolution());
            info.m_rectDraw = CRect(0, 0, r.width(), r.height());
            view.OnPrepareDC(&dc, &info);
            // OnPrepareDC may end the job. Checking before newPage avoids a blank last page.
            if (!info.m_bContinuePrinting)
                break;
            // Starting the painter has already opened the first page.
            if (!first)
                printer.newPage();
            first = false;
            // Saving and restoring keeps OnPrint's changes to the DC from carrying over to the
            // next page.
            dc.SaveDC();
            view.OnPrint(&dc, &info);
            dc.RestoreDC();
        }
        view.OnEndPrinting(&dc, &info);
    }
    if (info.m_bCancelled) {
        // Abort comes before end, which would otherwise complete the job.
        printer.abort();
        painter.end();
        return false;
    }
    return painter.end();
}

bool PrintView(CView& view, CPrintInfo& info) {
    QPrinter printer(QPrinter::HighResolution);
    // An output file takes precedence over a printer name and produces a PDF.
    if (!info.m_strOutputFile.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(info.m_strOutputFile));
    } else if (!info.m_strPrinterName.empty()) {
        const QPrinterInfo named =
            QPrinterInfo::printerInfo(QString::fromStdString(info.m_strPrinterName));
        if (named.isNull()) {
            ReportError("The printer \"" + info.m_strPrinterName + "\" is not available.");
            return false;
        }
        printer.setPrinterName(named.printerName());
    }
    g_printer = &printer;
    info.m_pPrinter = &printer;
    const bool go = view.OnPreparePrinting(&info);
    g_printer = nullptr;
    if (!go)
        return false;
    // Checked after preparation, because the print dialog may have chosen a printer.
    if (printer.outputFormat() == QPrinter::NativeFormat && printer.printerName().isEmpty()) {
        ReportError("No printer is installed.");
        return false;
    }
    printer.setCopyCount(info.m_nCopies);
    const bool printed = RunPrintLoop(view, info, printer);
    if (info.m_bCancelled && !info.m_strOutputFile.empty()) {
        // A dropped job leaves no half-written file behind.
        std::error_code ec;
        std::filesystem::remove(info.m_strOutputFile, ec);
    }
    return printed;
}

bool PrintPreview(CView& view) {
    QPrinter printer(QPrinter::HighResolution);
    CPrintInfo probe;
    probe.m_bPreview = true;
    if (!view.OnPreparePrinting(&probe))
        return false;
    QPrintPreviewDialog dlg(&printer, view.GetWidget());
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&](QPrinter* p) {
        // The dialog can ask for several repaints, so each run starts from a fresh copy and page
        // state from the last one is not carried over.
        CPrintInfo info = probe;
        info.m_bPreview = true;
        info.m_bContinuePrinting = true;
        RunPrintLoop(view, info, *p);
    });
    RunModal(dlg);
    CPrintInfo end = probe;
    view.OnEndPrintPreview(nullptr, &end);
    return true;
}

}  // namespace pelx::afx
