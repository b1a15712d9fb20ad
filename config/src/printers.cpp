// FindPrinterByDriver: the printer whose driver (a CUPS queue's
// make-and-model) matches.

#include <cups/cups.h>

#include <mutex>

#include "pelx/config/regconfig.h"
#include "textops.h"

namespace pelx::config {
namespace {

std::vector<PrinterInfo> cupsPrinters() {
    std::vector<PrinterInfo> out;
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < n; ++i) {
        if (dests[i].instance)
            continue;  // instances share their queue's driver
        // A queue without this option is listed with an empty model, which cannot match because
        // FindPrinterByDriver rejects an empty driver name.
        const char* model =
            cupsGetOption("printer-make-and-model", dests[i].num_options, dests[i].options);
        out.push_back({dests[i].name, model ? model : ""});
    }
    cupsFreeDests(n, dests);
    return out;
}

std::mutex& sourceMutex() {
    static std::mutex m;
    return m;
}

PrinterSource& source() {
    static PrinterSource s;
    return s;
}

}  // namespace

// Hands back the previous source so that the caller can restore it; an empty source switches the
// search back to CUPS.
PrinterSource setPrinterSource(PrinterSource s) {
    std::lock_guard lock(sourceMutex());
    PrinterSource previous = std::move(source());
    source() = std::move(s);
    return previous;
}

}  // namespace pelx::config

using namespace pelx::config;

int FindPrinterByDriver(const char* driverName, char* buf, int size) {
    if (!buf || size <= 0)
        return 0;
    buf[0] = '\0';
    if (!driverName || !*driverName)
        return 0;
    // The source is copied under the lock and called after its release, so a slow source does not
    // block others and one that calls setPrinterSource does not deadlock.
    PrinterSource s;
    {
        std::lock_guard lock(sourceMutex());
        s = source();
    }
    const std::vector<PrinterInfo> printers = s ? s() : cupsPrinters();
    const std::string_view wanted(driverName);
    // Just the first 80 characters of the model are compared, so a longer driver name finds
    // nothing. The first match in list order wins.
    for (const auto& p : printers)
        if (equalsNoCase(std::string_view(p.makeAndModel).substr(0, 80), wanted))
            return copyBounded(buf, size, p.name);
    return 0;
}
