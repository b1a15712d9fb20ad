// The device printer's settings: the print queue named "PrtDrvName" in the
// product's global strings, shown in the print dialog's properties; what the
// user chose is kept as the queue's defaults for the user, as the print
// system's own lpoptions keeps them.

#include <cups/cups.h>

#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>

#include "moduleres.h"
#include "pelmsg03.h"
#include "pelprp03.h"
#include "pelx/afx/prompts.h"
#include "pelx/config/prodconfig.h"
#include "pelx/prop/printjob.h"

namespace {

// CUPS returns an allocated copy of the destination. Only its existence matters here, so it is
// freed at once.
bool queueExists(const std::string& queue) {
    if (queue.empty())
        return false;
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr);
    if (!dest)
        return false;
    cupsFreeDests(1, dest);
    return true;
}

// Turns the dialog's choices into IPP attributes. Every duplex mode but the two explicit ones,
// automatic included, becomes one-sided.
std::map<std::string, std::string> optionsOf(const QPrinter& printer) {
    std::map<std::string, std::string> o;
    switch (printer.duplex()) {
        case QPrinter::DuplexLongSide:
            o["sides"] = "two-sided-long-edge";
            break;
        case QPrinter::DuplexShortSide:
            o["sides"] = "two-sided-short-edge";
            break;
        default:
            o["sides"] = "one-sided";
            break;
    }
    o["print-color-mode"] = printer.colorMode() == QPrinter::Color ? "color" : "monochrome";
    o["orientation-requested"] =
        printer.pageLayout().orientation() == QPageLayout::Landscape ? "4" : "3";
    // lpoptions separates its name=value pairs with spaces, so a key that holds one is left out,
    // as is an empty key; media then has no entry in the map.
    const QString media = printer.pageLayout().pageSize().key();
    if (!media.isEmpty() && !media.contains(' '))
        o["media"] = media.toStdString();
    return o;
}

}  // namespace

extern "C" {

// Returns 1 only when the dialog was accepted and the defaults were stored. A missing queue, a
// cancel, a failed store and an exception all give 0.
LRESULT PROP_PrintSettings(HWND owner, DWORD /*client*/) {
    try {
        // Declared first in the block, so the host's resource handle comes back on each return and
        // also when an exception unwinds.
        pelx::prop::ModuleState state;
        char name[129] = {};
        GetGlobalString("PrtDrvName", name, sizeof name);
        const std::string queue = name;
        if (!queueExists(queue)) {
            VANTLEMSGREQUEST r{};
            r.cbSize = sizeof r;
            r.hwndOwner = owner;
            r.dwKind = MB_OK;
            r.dwStyle = 0xB0000000u | 3132;
            r.hResModule = pelx::prop::resourceModule();
            r.text = VantleMsgText(
                (pelx::prop::resourceString(3132) + (queue.empty() ? "" : "\n\n" + queue)).c_str());
            r.caption = 3167;
            VantleMessageBoxIndirectEx(&r, "\\pelprop\\printsettings", __LINE__);
            return 0;
        }
        QPrinter printer;
        // QPrinter ignores a name it does not know and keeps its current printer. The queue check
        // above has to come first, or another printer's settings could be stored under this queue.
        printer.setPrinterName(QString::fromStdString(queue));
        QPrintDialog dialog(&printer);
        dialog.setWindowTitle(QString::fromStdString(pelx::prop::resourceString(3167)));
        // setOptions replaces the whole set, so page ranges, selection and the other optional
        // parts are off.
        dialog.setOptions(QAbstractPrintDialog::PrintToFile);
        if (pelx::afx::RunModal(dialog) != QDialog::Accepted)
            return 0;
        return pelx::prop::storeQueueDefaults(pelx::prop::userQueueDefaultsFile(), queue,
                                              optionsOf(printer))
                   ? 1
                   : 0;
    } catch (...) {
        return 0;
    }
}

}  // extern "C"
