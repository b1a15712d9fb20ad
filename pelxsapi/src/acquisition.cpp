// ScnStartImageAcquire, ScnAbortImageAcquire, ScnDestroyScanSession and
// ScnGetImageFileName.

#include <cstring>

#include "acquire.h"
#include "activity.h"
#include "boxes.h"
#include "clientstate.h"
#include "imagefiles.h"
#include "library.h"
#include "pelx/fileservices.h"
#include "pelx/profile.h"
#include "pelx/textbuffer.h"

namespace pelx::scan {
namespace {

constexpr DWORD kAskStyle = 0xA0020000;
constexpr DWORD kOcrStyle = 0xC1022766;
constexpr DWORD kNotStartedStyle = 0xB1022760;

// Asks until the device may be used; false when the user cancels (or the
// caller stops waiting).
bool deviceMayScan(HSCANCLIENT client, ScanClientRecord& r) {
    for (;;) {
        LONG ownerKind = 0, busy = 0;
        // Any nonzero answer lets the scan go on; on zero the two output values decide which
        // question is asked.
        if (vdiUIMOkayToScan(r.deviceClient, &ownerKind, &busy) != 0)
            return true;
        BoxRequest b;
        b.owner = r.notifyWindow;
        b.style = kAskStyle;
        b.deviceId = r.deviceId;
        // Busy is tested first, so it decides the text even when ownerKind is 1.
        if (busy) {
            b.text = text::DeviceBusy, b.caption = text::ScanCaption, b.kind = MB_RETRYCANCEL;
        } else if (ownerKind == 1) {
            b.text = text::DeviceInUse, b.caption = text::OwnerCaption, b.kind = MB_OKCANCEL;
        } else {
            b.text = text::DeviceNotReady, b.caption = text::ScanCaption, b.kind = MB_RETRYCANCEL;
        }
        // Any answer but Cancel asks the device again, so OK on the in-use box does not itself
        // grant the scan. A stop request counts as Cancel once the box has closed.
        if (showBox(b, __LINE__) == IDCANCEL || localState(client).stopRequested) {
            // Only a busy device leaves an error code; after the other refusals failure keeps the
            // 0 set at the start of the scan.
            if (busy)
                localState(client).failure = VDI_E_BUSY;
            return false;
        }
    }
}

// The OCR output format for this scan, also written back to the product ini.
bool settleOcrTextFormat(ScanClientRecord& r) {
    char ini[kPathChars];
    if (vdiGetProdIniFileName(r.deviceClient, ini, sizeof ini) <= 0) {
        BoxRequest b;
        b.owner = r.notifyWindow;
        b.style = kOcrStyle;
        b.deviceId = r.deviceId;
        b.text = text::OcrFailed;
        b.caption = text::OcrCaption;
        showScanError(r, b, __LINE__);
        return false;
    }
    ini[sizeof ini - 1] = '\0';
    char format[kPathChars];
    // The format is looked for in the product ini, then in oplimit.ini, and is "28" if neither has
    // it. "NONE" marks a missing key, so a stored "NONE" is treated as missing too.
    GetPrivateProfileString("OCR", "Text Format", "NONE", format, sizeof format, ini);
    if (std::strcmp(format, "NONE") == 0)
        GetPrivateProfileString("Save As", "Text Format", "NONE", format, sizeof format,
                                "oplimit.ini");
    if (std::strcmp(format, "NONE") == 0)
        std::strcpy(format, "28");
    copyField(r.ocrTextFormat, std::string(format));
    // Written back even when it was just read from the same key, so a default found elsewhere is
    // in the product ini from now on.
    WritePrivateProfileString("OCR", "Text Format", format, ini);
    return true;
}

}  // namespace
}  // namespace pelx::scan

using namespace pelx::scan;

extern "C" {

SHORT ScnStartImageAcquire(HSCANCLIENT client, HWND notifyWindow, SHORT mask, UINT message,
                           int sessionMode, SCNPEEKPROC peek, void* peekData) {
    // Runs before the lock below because the version by handle takes and releases its own record
    // lock.
    markUIActive(client);
    RecordLock r(client);
    if (!r) {
        markUIInactive(client);
        return SCN_ERR_HANDLE;
    }
    LocalClientState& local = localState(client);
    // Kept in the local state because startUpload installs the peek function anew on the session
    // of each page.
    local.peekFunction = peek;
    local.peekData = peekData;
    local.memoryImage = nullptr;
    local.writtenFiles.clear();  // a new scan: the old pages are the client's now
    local.failure = 0;
    local.stopRequested = false;
    r->notifyMessage = message;
    r->notifyMask = mask;
    r->sessionMode = sessionMode;
    // Zero makes namePageFile take the next page as the first one of this scan.
    r->firstPage = 0;
    r->lastPage = 0;
    // Cleared once per scan; from here on the first error box sets it and later ones stay silent.
    r->errorShown = 0;
    r->notifyWindow = notifyWindow;

    // A session left open by the client's last scan ends with the new one
    // (and the memory image it held with it).
    if (r->uploadSession) {
        vdiUpDnDestroy(r->uploadSession);
        r->uploadSession = 0;
    }

    SHORT result = SCN_ERR_NOT_STARTED;
    // The device is asked first, so a refused scan leaves the ini unchanged. No general error box
    // follows: the user has already answered a box, or settleOcrTextFormat has reported its
    // failure.
    if (!deviceMayScan(client, *r) || (r->parameters.OcrScan && !settleOcrTextFormat(*r))) {
        markUIInactive(*r);
        return result;
    }
    result = startUpload(client, *r);
    // Covers failures that showed nothing themselves, such as a session that could not be created.
    // If the image folder could not be made, namePageFile has already set errorShown and no second
    // box appears.
    if (result == SCN_ERR_NOT_STARTED && !r->errorShown) {
        r->errorShown = 1;
        BoxRequest b;
        b.owner = r->notifyWindow;
        b.style = kNotStartedStyle;
        b.deviceId = r->deviceId;
        b.text = text::ScanNotStarted;
        b.caption = text::ScanCaption;
        showBox(b, __LINE__);
    }
    // Ends only the UI mark; after a successful start the task mark set by startUpload stays.
    markUIInactive(*r);
    return result;
}

SHORT ScnAbortImageAcquire(HSCANCLIENT client) {
    RecordLock r(client);
    if (!r)
        return SCN_ERR_HANDLE;
    if (!r->uploadSession)
        return SCN_ERR_NO_SESSION;
    // If either call fails, the handle, the state and the files are kept, so the session remains
    // on record. A failed abort also skips the destroy.
    if (vdiUpDnAbort(r->uploadSession) < 0 || vdiUpDnDestroy(r->uploadSession) < 0)
        return SCN_ERR_COMPONENT;
    r->uploadSession = 0;
    r->sessionState = 0;
    if (LocalClientState* local = findLocalState(client))
        local->memoryImage = nullptr;
    // Whatever the scan wrote goes; the task it marked ends with it.
    deleteClientImageFiles(client, *r);
    markTaskInactive(*r);
    // While the option dialog is open the UI mark stays set, since the dialog itself still counts
    // as active UI.
    if (!r->optionDialog)
        markUIInactive(*r);
    return SCN_OK;
}

// Unlike an abort, this leaves the image files, the session state and the task mark alone and only
// ends the session.
void ScnDestroyScanSession(HSCANCLIENT client) {
    RecordLock r(client);
    if (!r || !r->uploadSession)
        return;
    vdiUpDnDestroy(r->uploadSession);
    r->uploadSession = 0;
    if (LocalClientState* local = findLocalState(client))
        local->memoryImage = nullptr;
}

BOOL ScnIsMemoryImage(HSCANCLIENT client, const void* image) {
    // Only addresses are compared and the image is not read, so a stale pointer can be passed.
    // Null is never a match, even when no memory image is held.
    const LocalClientState* local = image ? findLocalState(client) : nullptr;
    return local && local->memoryImage == image ? TRUE : FALSE;
}

SHORT ScnGetImageFileName(HSCANCLIENT client, char* buffer, int size) {
    RecordLock r(client);
    if (!r)
        return SCN_ERR_HANDLE;
    if (!buffer || size < 1)
        return SCN_ERR_ARGUMENT;
    // Emptied before the lookup, so the caller finds an empty string if no page has been named or
    // its file is gone.
    buffer[0] = '\0';
    const std::string path = fieldText(r->imageFilePath);
    if (path.empty() || !pelx::fileExists(path))
        return SCN_ERR_COMPONENT;
    // A path that cannot be copied whole is reported as an argument error, the same as a missing
    // buffer.
    return pelx::copyWhole(path, buffer, static_cast<std::size_t>(size)) ? SCN_OK
                                                                         : SCN_ERR_ARGUMENT;
}

}  // extern "C"
