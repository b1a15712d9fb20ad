// Parameters and device queries of a client.

#include <algorithm>
#include <cstring>

#include "clientstate.h"
#include "pelsif03.h"
#include "pelx/win/pump.h"
#include "pelx/win/winapi.h"

namespace pelx::scan {
namespace {

// Answers questions about one client: its parameters, its device and the messages for its dialogs.
// Each query first locks the client's record by its handle and gives an error code, 0, FALSE or a
// default when the lock fails. Parameters are copied in and out of the record, so callers never
// hold a pointer into it. Device facts come from the device library through the record's
// deviceClient, with deviceInfo turning failures into a flag for the size and dpi queries.
constexpr WORD kFeederStatusObject = VDI_OBJ_FEEDER_STATUS;

// An information item; *ok false for an invalid handle or a failed query
// (a negative status is no value).
LONG deviceInfo(HSCANCLIENT client, int item, bool* ok) {
    RecordLock r(client);
    // The device is not asked when the handle is invalid, since there is no deviceClient to ask
    // with.
    const LONG value = r ? vdiDevGetInfo(r->deviceClient, item) : 0;
    *ok = r && value >= 0;
    return *ok ? value : 0;
}

}  // namespace
}  // namespace pelx::scan

using namespace pelx::scan;

extern "C" {

SHORT ScnPresent(HSCANCLIENT client) {
    RecordLock r(client);
    if (!r)
        return 0;
    // A 0 can mean an invalid handle as well as the device layer's own answer.
    return static_cast<SHORT>(vdiDevOnline(r->deviceClient));
}

SHORT ScnGetDeviceOnline(HSCANCLIENT client) {
    return ScnPresent(client);
}

DWORD ScnGetDeviceID(HSCANCLIENT client) {
    RecordLock r(client);
    return r ? r->deviceId : 0;
}

SHORT ScnResetDevice(HSCANCLIENT client) {
    RecordLock r(client);
    return r ? SCN_OK : SCN_ERR_HANDLE;
}

SHORT ScnGetStatus(HSCANCLIENT client, void* /*status*/) {
    RecordLock r(client);
    return r ? SCN_OK : SCN_ERR_HANDLE;
}

SHORT ScnGetParameter(HSCANCLIENT client, ScnParameters* parameters) {
    RecordLock r(client);
    if (!r)
        return SCN_ERR_HANDLE;
    if (!parameters)
        return SCN_ERR_ARGUMENT;
    *parameters = r->parameters;
    // The Chinese engine reads text at 300 dpi with full contrast.
    if (r->parameters.OcrScan && IsChinese() == 1 && IsWintoneInstalled() == 1) {
        // Only the caller's copy is changed. The record keeps the chosen resolution and contrast,
        // which count again once OcrScan is off.
        parameters->XResolution = 300;
        parameters->YResolution = 300;
        parameters->Contrast = 100;
    }
    return SCN_OK;
}

SHORT ScnSetParameter(HSCANCLIENT client, const ScnParameters* parameters) {
    RecordLock r(client);
    if (!r)
        return SCN_ERR_HANDLE;
    if (!parameters)
        return SCN_ERR_ARGUMENT;
    // Replaces the whole set, including what an option dialog applied. To change one value, a
    // caller must pass the others along too.
    r->parameters = *parameters;
    return SCN_OK;
}

SHORT ScnGetEnhResInfo(HSCANCLIENT client, SHORT* multiplier) {
    RecordLock r(client);
    if (!r)
        return SCN_ERR_HANDLE;
    if (!multiplier)
        return SCN_ERR_ARGUMENT;
    // The same rule as enlargementFactor: 600 gives 2, 1200 gives 4, and other resolutions give 0,
    // meaning no enlargement.
    const LONG x = r->parameters.XResolution;
    *multiplier = x == 600 ? 2 : x == 1200 ? 4 : 0;
    return SCN_OK;
}

SHORT ScnGetDevicePhysicalWidth(HSCANCLIENT client) {
    bool ok = false;
    // One item carries both sizes, the width in the low word and the length in the high word. A
    // value of 0x0DC80A00 gives a width of 2560 here and a length of 3528 in
    // ScnGetDevicePhysicalLength.
    const LONG area = deviceInfo(client, VDI_INFO_SCAN_AREA, &ok);
    return ok ? static_cast<SHORT>(LOWORD(static_cast<DWORD>(area))) : 0;
}

SHORT ScnGetDevicePhysicalLength(HSCANCLIENT client) {
    bool ok = false;
    const LONG area = deviceInfo(client, VDI_INFO_SCAN_AREA, &ok);
    return ok ? static_cast<SHORT>(HIWORD(static_cast<DWORD>(area))) : 0;
}

SHORT ScnGetDeviceMaxDPI(HSCANCLIENT client) {
    bool ok = false;
    const LONG dpi = deviceInfo(client, VDI_INFO_MAX_RES, &ok);
    // 300 is the answer when the device cannot be asked, so a caller gets a usable resolution even
    // for an invalid handle.
    return ok ? static_cast<SHORT>(LOWORD(static_cast<DWORD>(dpi))) : 300;
}

SHORT ScnGetProdIniFileName(HSCANCLIENT client, char* buffer, int size) {
    RecordLock r(client);
    if (!r)
        return SCN_ERR_HANDLE;
    // With no room to write, the call succeeds without asking the device and leaves the buffer
    // alone.
    if (!buffer || size < 1)
        return SCN_OK;
    if (vdiGetProdIniFileName(r->deviceClient, buffer, size) <= 0) {
        // The caller finds an empty string rather than leftovers if it ignores the error.
        buffer[0] = '\0';
        return SCN_ERR_ARGUMENT;
    }
    buffer[size - 1] = '\0';
    return SCN_OK;
}

BOOL PageLoadedInScanner(HSCANCLIENT client) {
    RecordLock r(client);
    if (!r)
        return FALSE;
    BYTE status = 0;
    WORD type = 0;
    DWORD length = 0;
    if (vdiDOXGetObjectValue(r->deviceClient, kFeederStatusObject, &status, 1, &type, &length) < 0)
        return FALSE;
    // Either bit is enough for FALSE: a jammed feeder counts as not loaded even if paper lies in
    // it.
    return (status & (VDI_FEEDER_EMPTY | VDI_FEEDER_JAMMED)) == 0 ? TRUE : FALSE;
}

BOOL ScnIsDialogMessage(HSCANCLIENT client, MSG* message) {
    RecordLock r(client);
    if (!r || !message)
        return FALSE;
    // TRUE tells the caller's message loop that the message has been dealt with and must not be
    // dispatched again. The option dialog is asked first.
    if (r->optionDialog && SifIsDialogMessage(r->optionDialog, message))
        return TRUE;
    // The status dialog's keyboard handling is its widgets' own; a message
    // of the window layer for it (or a child) is handed to it here.
    const HWND status = r->statusDialog;
    if (status && (message->hwnd == status || IsChild(status, message->hwnd))) {
        DispatchMessage(message);
        return TRUE;
    }
    return FALSE;
}

LRESULT StatusProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

SHORT YieldProcess() {
    pelx::win::pumpPending();
    return 0;
}

}  // extern "C"
