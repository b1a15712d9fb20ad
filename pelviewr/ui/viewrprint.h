#pragma once
// Printing the page view: the state of one job, and the printing commands
// that are not the framework's own (print on the product's device).

#include <memory>
#include <string>

#include "pelx/viewer/printlayout.h"

// Strings of printing.
inline constexpr unsigned IDS_SHRINK_QUESTION = 7571;   // the page is larger than the paper
inline constexpr unsigned IDS_SHRINK_QUESTION2 = 7420;  // follows it: shrink to fit?
inline constexpr unsigned IDS_SHRINK_CAPTION = 7454;
inline constexpr unsigned IDS_SHRINK_NOTE = 7455;      // shown under the question
inline constexpr unsigned IDS_DEVICE_PRINTER = 12755;  // the product's device as printer
inline constexpr unsigned IDS_PRINT_PAGE = 61508;      // "Page %u"
inline constexpr unsigned IDS_PRINT_START_FAILED = 61702;
inline constexpr unsigned ID_FILE_PRINT_DEVICE = 36259;

// What the page view keeps while it prints.
struct CViewPrintState {
    pelx::viewer::ShrinkState shrink;  // ask shrink, shrink
    bool printingPreview = false;
    bool questionShown = false;
    bool frameworkPrinting = true;              // off while printing on the device
    int restorePage = 0;                        // the page shown before the job
    int lastPage = 0;                           // the page printed last (fax printing frees it)
    pelx::viewer::PagePlacement lastPlacement;  // of the page printed last
};

class CCmdTarget;
class CViewrView;
// The printing command table of a page view.
std::unique_ptr<CCmdTarget> MakePrintCommands(CViewrView& view);
