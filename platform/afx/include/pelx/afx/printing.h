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

// Runs the whole job; false when cancelled or when the printer is unknown.
bool PrintView(CView& view, CPrintInfo& info);
// The print preview window over the same loop.
bool PrintPreview(CView& view);
// The print dialog step (CView::DoPreparePrinting): no dialog when printing
// directly or to a file.
bool PreparePrinting(CView& view, CPrintInfo& info);
// Prints the pages onto a printer already set up (used by both).
void RunPrintLoop(CView& view, CPrintInfo& info, QPrinter& printer);

}  // namespace pelx::afx
