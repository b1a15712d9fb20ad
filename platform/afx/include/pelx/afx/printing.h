#pragma once
// The print loop of a view:
//   OnPreparePrinting (the print dialog unless printing directly)
//   OnBeginPrinting
//   for each page from..to: OnPrepareDC (may clear m_bContinuePrinting),
//                           OnPrint (default: OnDraw)
//   OnEndPrinting
// on the default printer, a named one, a PDF file (CPrintInfo::
// m_strOutputFile) or the preview window.

#include <string>

class CView;
class CPrintInfo;
class QPrinter;

namespace pelx::afx {

// Runs the whole job; false when cancelled, when the printer is unknown or
// when it does not start the job.
bool PrintView(CView& view, CPrintInfo& info);
// The print preview window over the same loop.
bool PrintPreview(CView& view);
// The print dialog step (CView::DoPreparePrinting): no dialog when printing
// directly or to a file.
bool PreparePrinting(CView& view, CPrintInfo& info);
// Prints the pages onto a printer already set up (used by both). false when
// the printer does not start the job (m_bStartFailed) or the view cancelled
// it (m_bCancelled: nothing of it is sent).
bool RunPrintLoop(CView& view, CPrintInfo& info, QPrinter& printer);

}  // namespace pelx::afx
