#pragma once
// What one print job knows: the document's page range, the range the user
// chose, the page being printed and whether to go on.

#include <string>
#include <vector>

#include "pelx/afx/types.h"

class QPrinter;

class CPrintInfo {
public:
    void SetMinPage(UINT n) { m_nMinPage = n; }
    void SetMaxPage(UINT n) { m_nMaxPage = n; }
    UINT GetMinPage() const { return m_nMinPage; }
    UINT GetMaxPage() const { return m_nMaxPage; }
    // The chosen range, clamped to the document's; all pages when none was
    // chosen. A reversed range is put in order.
    UINT GetFromPage() const;
    UINT GetToPage() const;
    void SetPageRange(UINT from, UINT to) {
        m_nFromPage = from;
        m_nToPage = to;
    }
    // Pages to print, in order, each once (the printer makes the copies).
    std::vector<UINT> Pages() const;

    bool m_bDirect = false;   // no print dialog
    bool m_bPreview = false;  // drawing into the preview window
    bool m_bContinuePrinting = true;
    UINT m_nCurPage = 1;
    UINT m_nNumPreviewPages = 1;
    int m_nCopies = 1;
    CRect m_rectDraw;              // printable area of the current page, device units
    std::string m_strPrinterName;  // empty: the default printer
    std::string m_strOutputFile;   // print to this PDF file instead
    void* m_lpUserData = nullptr;
    QPrinter* m_pPrinter = nullptr;  // the job's printer while it is prepared and printed
    bool m_bStartFailed = false;     // the printer did not start the job
    bool m_bCancelled = false;       // set by the view: the job is dropped, not finished

private:
    UINT m_nMinPage = 1;
    UINT m_nMaxPage = 0xFFFF;
    UINT m_nFromPage = 0;  // 0: not chosen
    UINT m_nToPage = 0;
};
