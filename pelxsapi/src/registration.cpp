// ScnRegisterClient and ScnUnregisterClient.

#include "registration.h"

#include <algorithm>
#include <cstring>

#include "activity.h"
#include "clientlist.h"
#include "clientstate.h"
#include "imagefiles.h"
#include "library.h"
#include "logging.h"
#include "pelmsg03.h"
#include "scanwindow.h"

namespace pelx::scan {
namespace {

// Creates and ends scan clients. Registering builds up in layers: a device client, its object
// access, an optional port, a shared record, an entry in the client list and a hidden scan window.
// A failure at any layer undoes the layers below it. The handle given out is the record's memory
// block, which RecordLock turns into the record. Unregistering takes the layers down again, and
// unregisterRemainingClients does so for the clients still listed.
constexpr DWORD kScanLibraryFlags = 2;
constexpr LONG kInfoDeviceId = 10;
constexpr LONG kInfoNativeResolution = 11;

// Undoes vdiDOXRegister before vdiRegisterClient, the reverse of the order in which they were
// made.
void endDeviceClient(DWORD deviceClient) {
    vdiDOXUnRegister(deviceClient);
    vdiUnregisterClient(deviceClient);
}

}  // namespace

void unregisterRemainingClients() {
    // Works on a copy of the list, because ScnUnregisterClient removes entries from the list
    // itself.
    std::vector<DWORD> clients = listedClients(sharedArea(), scanClientList());
    std::reverse(clients.begin(), clients.end());
    for (DWORD client : clients)
        ScnUnregisterClient(client);
}

}  // namespace pelx::scan

using namespace pelx::scan;

extern "C" {

HSCANCLIENT ScnRegisterClient(const char* name, DWORD /*reserved1*/, DWORD /*reserved2*/,
                              int portId) {
    // Nothing below can work unless the library is attached, as the shared area is needed too.
    if (!attach())
        return 0;
    const char* clientName = name ? name : "";
    const HVDICLIENT deviceClient = vdiRegisterClient(clientName, kScanLibraryFlags);
    if (!deviceClient)
        return 0;
    if (vdiDOXRegister(deviceClient, 0, 0) == 0) {
        // Only the plain registration is undone here, because the object access was not granted.
        vdiUnregisterClient(deviceClient);
        return 0;
    }
    // A low word of 0xFFFF, as in a portId of -1, means no port is to be connected.
    if (LOWORD(static_cast<DWORD>(portId)) != 0xFFFF &&
        vdiDevConnectPortID(deviceClient, portId) != 0) {
        endDeviceClient(deviceClient);
        return 0;
    }

    const HSHAREDAREA area = sharedArea();
    const HMEMBLOCK block = memAllocBlock(area, sizeof(ScanClientRecord));
    if (!block) {
        endDeviceClient(deviceClient);
        return 0;
    }
    // Whatever fails from here leaves nothing behind.
    auto giveUp = [&](bool listed) -> HSCANCLIENT {
        // The flag tells whether addClient had succeeded; before that there is no list entry to
        // remove.
        if (listed)
            removeClient(area, scanClientList(), block);
        memFreeBlock(area, block);
        dropLocalState(block);
        endDeviceClient(deviceClient);
        return 0;
    };
    if (!addClient(area, scanClientList(), block, "scanclient"))
        return giveUp(false);

    HWND window = 0;
    {
        RecordLock r(block);
        if (!r)
            return giveUp(true);
        r->deviceClient = deviceClient;
        r->optionDialog = 0;
        r->scanWindow = 0;
        r->parameters.OcrScan = 0;
        r->firstPage = 0;
        r->lastPage = 0;
        // Decided by the exact name. It later selects the TWAIN dialog kind and the bmp page
        // format.
        r->twainClient = std::strcmp(clientName, "TwainSession") == 0 ? 1 : 0;
        r->deviceId = static_cast<DWORD>(vdiDevGetInfo(deviceClient, kInfoDeviceId));
        r->native600 = vdiDevGetInfo(deviceClient, kInfoNativeResolution) == 600 ? 1 : 0;
        // Needs deviceClient and the other fields set first: WM_CREATE arrives during this call,
        // and onCreate locks the same record again and writes its own fields.
        window = createScanWindow(block);
        r->scanWindow = window;
    }
    // Checked after the block above has ended, so the record is no longer locked when giveUp frees
    // it.
    if (!window) {
        qCWarning(lcScan) << "scan window cannot be created";
        return giveUp(true);
    }
    return block;
}

SHORT ScnUnregisterClient(HSCANCLIENT client) {
    RecordLock r(client);
    if (!r)
        return SCN_ERR_HANDLE;
    // The upload goes first, while the device client it belongs to still exists.
    if (r->uploadSession) {
        vdiUpDnDestroy(r->uploadSession);
        r->uploadSession = 0;
    }
    if (r->statusDialog) {
        VantleStatusDialogDestroy(r->statusDialog);
        r->statusDialog = 0;
    }
    deleteClientImageFiles(client, *r);
    // The dialog must be gone before the scan window, to which it reports its closing.
    if (r->optionDialog && IsWindow(r->optionDialog))
        DestroyWindow(r->optionDialog);
    r->optionDialog = 0;
    // What this client set in the shared objects ends with it.
    markTaskInactive(*r);
    markUIInactive(*r);
    // Sends WM_DESTROY to ScanWndProc, where onDestroy ends the device client and clears
    // deviceClient in this same record.
    if (r->scanWindow && IsWindow(r->scanWindow))
        DestroyWindow(r->scanWindow);
    r->scanWindow = 0;
    // The window's destroy handler ends the device client; a window that
    // could not be destroyed here (another thread's) leaves it to us.
    if (r->deviceClient) {
        endDeviceClient(r->deviceClient);
        r->deviceClient = 0;
        r->sessionState = 0;
    }
    // Taken off the list while still locked, so a later walk over the list no longer meets a
    // client that is being retired.
    removeClient(sharedArea(), scanClientList(), client);
    retireRecord(client);  // the block is freed when the last lock ends
    return SCN_OK;
}

}  // extern "C"
