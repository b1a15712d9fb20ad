#pragma once
// The seam between the device library and the windows it may show: the about
// box, the status window and printing copies on the desktop's printer live in
// a module of their own (libpelvdi03_ui.so, Qt Widgets and PrintSupport),
// loaded from beside the library the first time one is needed. The library
// itself needs only Qt Core and Gui.

#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "pelx/wintypes.h"

namespace pelx::vdi {

class Device;

struct UiFunctions {
    LONG (*aboutBox)(Device& device);
    LONG (*statusWindow)(const std::shared_ptr<Device>& device);
    // Prints `count` copies of the pages on `printer` (a CUPS queue), or on
    // the desktop's default printer when CUPS has no such queue;
    // PELX_COPY_PDF names a PDF to print into instead.
    // VDI_E_PRINTER_OFFLINE when there is neither printer.
    LONG (*printCopies)(const std::vector<QImage>& pages, int count, const std::string& printer);
};

// The module's functions, or null when it cannot be loaded (said once in the
// library's log).
const UiFunctions* uiFunctions();

// The name of the module's one export, a function returning its table.
constexpr const char* kUiEntry = "pelvdi03UiFunctions";

}  // namespace pelx::vdi
