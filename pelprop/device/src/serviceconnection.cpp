/*
 * Opens a device client for service work, reads and writes its integer parameters, and closes it
 * again. The constructor registers the client, connects it and registers it for objects, and
 * connected_ is true only if all three succeed.
 */
#include "serviceconnection.h"

#include <array>

#include "pelmsg03.h"
#include "pelvdi03.h"
#include "pelx/sheets/deviceobjects.h"
#include "pelx/sheets/sheetboxes.h"

namespace pelx::device {
namespace {

constexpr DWORD kParmMode = 183, kParmSession = 184;

void reportFailure(LONG status) {
    std::string caption, text;
    if (status == pelx::sheets::kStatusCached) {
        caption = pelx::sheets::loadText(3170, "Device Settings");
        text = pelx::sheets::loadText(3171, "The device is off-line.");
    } else {
        caption = pelx::sheets::loadText(3168, "Device Settings");
        std::array<char, 256> buf{};
        vdiGetErrorString(status, buf.data(), static_cast<int>(buf.size()));
        // The buffer starts as zeros, so if no error text is filled in, the fixed sentence is
        // used.
        text = buf[0] ? buf.data() : "The device could not be reached.";
    }
    VantleMessageBoxEx(0, 0xC0100001u, 0, 0, 0, text.c_str(), caption.c_str(), MB_OK,
                       "\\product\\pelprop\\deviceio", 111);
}

}  // namespace

ServiceConnection::ServiceConnection() {
    client_ = vdiRegisterClient("Service", 0);
    // Both register calls signal failure with 0, the connection with a negative status. The zeros
    // become -1, so reportFailure gets a negative status for them too.
    LONG status = client_ ? vdiDevConnectDevID(client_, 0) : -1;
    if (client_ && status >= 0 && vdiDOXRegister(client_, 0, 0) == 0)
        status = -1;
    connected_ = client_ && status >= 0;
    if (!connected_)
        reportFailure(status);
}

ServiceConnection::~ServiceConnection() {
    // A client can exist without a connection, so the two are undone separately, with the
    // parameters set back to 0 before the client is given up.
    if (connected_) {
        vdiParmSetInt(client_, kParmSession, 0);
        vdiParmSetInt(client_, kParmMode, 0);
        vdiDOXUnRegister(client_);
    }
    if (client_)
        vdiUnregisterClient(client_);
}

std::optional<LONG> ServiceConnection::readParameter(DWORD number) const {
    LONG v = 0;
    if (!connected_ || vdiParmGetInt(client_, number, &v) < 0)
        return std::nullopt;
    return v;
}

void ServiceConnection::setParameter(DWORD number, LONG value) const {
    if (connected_)
        vdiParmSetInt(client_, number, value);
}

}  // namespace pelx::device
