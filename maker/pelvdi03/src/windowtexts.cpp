// What the device's windows say, and the calls that open them: the windows
// themselves are in the windows module (see uiseam.h).

#include <QCoreApplication>
#include <cstdlib>
#include <sstream>

#include "clients.h"
#include "device.h"
#include "devicerecord.h"
#include "devicewindows.h"
#include "internal.h"
#include "pelvdi03.h"
#include "uiseam.h"

namespace pelx::vdi {

std::string deviceKind(const Device& d) {
    return d.simulated() ? "simulated device" : "SANE scanner \"" + d.record().saneName + "\"";
}

// A missing connection hides the on-line flag, while busy and scanning are added to whichever word
// was chosen.
std::string stateLine(const DeviceState& s) {
    std::string line = s.connected ? (s.online ? "Ready" : "Off-line") : "Not connected";
    if (busyState(s) & VDI_BUSY_DEVICE)
        line += ", busy";
    if (s.scanner)
        line += ", scanning";
    return line;
}

// Widgets need a QApplication, not just a QCoreApplication; asking by class name avoids a
// dependency on Qt Widgets here. A non-empty PELX_MSGBOX_SCRIPT keeps the windows closed as well.
bool windowsMayOpen() {
    const char* script = std::getenv("PELX_MSGBOX_SCRIPT");
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->inherits("QApplication") && !(script && *script);
}

std::string aboutText(Device& d) {
    std::ostringstream o;
    o << productName() << "\n\n";
    o << "Device " << d.id() << ": " << deviceKind(d) << "\n";
    // A negative port id means no port, and the line is left out. The state line is likewise
    // missing when the store cannot be read.
    if (const LONG port = d.record().portId; port >= 0)
        o << "Port " << port << "\n";
    DeviceState s;
    if (d.store().read(&s) == VDI_OK)
        o << "State: " << stateLine(s) << "\n";
    o << "Native resolution " << d.info(VDI_INFO_NATIVE_RES) << " dpi, up to "
      << d.info(VDI_INFO_MAX_RES) << " dpi\n";
    o << "Device interface 3.0";
    return o.str();
}

}  // namespace pelx::vdi

using namespace pelx::vdi;

extern "C" {

LONG vdiUIMAboutBox(HWND, HVDICLIENT handle) {
    auto c = findClient(handle);
    if (!c)
        return VDI_E_INVALID_CLIENT;
    // The windows module is not even loaded when no window may open.
    const UiFunctions* ui = windowsMayOpen() ? uiFunctions() : nullptr;
    if (!ui) {
        // A box that cannot be shown is still a success for the caller; its text goes to the log
        // at info level.
        qCInfo(lcVdi) << "about box not shown:" << aboutText(*c->device).c_str();
        return VDI_OK;
    }
    return ui->aboutBox(*c->device);
}

LONG vdiStatDisplayStatus(HVDICLIENT handle) {
    auto c = findClient(handle);
    if (!c)
        return VDI_E_INVALID_CLIENT;
    const UiFunctions* ui = windowsMayOpen() ? uiFunctions() : nullptr;
    // Takes the shared pointer, where the about box gets a plain reference.
    return ui ? ui->statusWindow(c->device) : VDI_OK;
}

}  // extern "C"
