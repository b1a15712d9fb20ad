// Starting an upload: session, parameters, colour setting, page file, peek
// function, trigger, and the busy countdown.

#include "acquire.h"

#include <chrono>
#include <cstring>

#include "activity.h"
#include "boxes.h"
#include "clientstate.h"
#include "imagefiles.h"
#include "logging.h"
#include "pelx/fileservices.h"
#include "pelx/scanformats.h"
#include "pelx/win/pump.h"
#include "scanwindow.h"

namespace pelx::scan {
namespace {

// The count starts at 21 and drops by one per wait of up to a second. It is below zero after the
// 22nd wait, so 0 is the last number shown.
constexpr int kBusyCountdown = 21;
constexpr DWORD kBusyStyle = 0x80020000;
constexpr DWORD kFailStyle = 0xC1022760;
constexpr DWORD kFolderStyle = 0xC0020000;

// A state that cannot be read counts as not busy, so the countdown runs only when the device
// itself confirms it.
bool deviceBusy(const ScanClientRecord& r) {
    DWORD value = 0;
    WORD type = 0;
    DWORD length = 0;
    if (vdiDOXGetObjectValue(r.deviceClient, VDI_OBJ_BUSY_STATE, &value, sizeof value, &type,
                             &length) < 0)
        return false;
    return value == VDI_BUSY_DEVICE;
}

// Both signs are needed: a busy error from the trigger without the device's own busy state is
// treated as an ordinary failure.
bool stillBusy(LONG trigger, const ScanClientRecord& r) {
    return trigger == VDI_E_BUSY && deviceBusy(r);
}

void endSession(ScanClientRecord& r) {
    if (r.uploadSession)
        vdiUpDnDestroy(r.uploadSession);
    // Clearing the handle keeps a later call from destroying the same session twice.
    r.uploadSession = 0;
}

BoxRequest errorBox(const ScanClientRecord& r, DWORD textId, DWORD style) {
    BoxRequest b;
    b.owner = r.notifyWindow;
    b.style = style;
    b.deviceId = r.deviceId;
    b.text = textId;
    b.caption = text::ScanCaption;
    return b;
}

std::string countdownText(int count) {
    return resourceString(text::BusyWaiting) + "\n\n" + std::to_string(count) + " " +
           resourceString(text::SecondsLeft);
}

// Waits while the device is busy with a task of its own, showing the seconds
// left; re-triggers every third second and once the count has run out. Ends
// early when the user presses a button of the status dialog, or when the
// caller stops waiting.
LONG waitOutBusyDevice(HSCANCLIENT client, ScanClientRecord& r) {
    // A button press left over from an earlier countdown must not end this one at once.
    localState(client).busyCancelled = false;
    HWND dialog = 0;
    // Starting from the busy error means that a cancel before the first new trigger is returned as
    // a failure.
    LONG trigger = VDI_E_BUSY;
    int count = kBusyCountdown;
    for (int second = 1;; ++second) {
        const std::string message = countdownText(count);
        // The first pass opens the dialog and later passes only change its text. If opening fails,
        // the next pass tries again.
        if (!dialog) {
            BoxRequest b;
            b.owner = r.notifyWindow;
            b.kind = VMSG_KIND_STATUS;
            b.style = kBusyStyle;
            b.deviceId = r.deviceId;
            b.text = textToken(message);
            b.caption = text::BusyCaption;
            b.statusButtons = true;
            b.notifyWindow = r.scanWindow;
            b.notifyMessage = WM_BUSYDLG_NOTIFY;
            dialog = openStatusDialog(b, __LINE__);
        } else {
            VantleStatusDialogSetMessage(dialog, message.c_str());
        }
        // The state is looked up afresh on every check because messages are handled during the
        // wait; if it is gone, the check does not report an end.
        auto ended = [client] {
            const LocalClientState* s = findLocalState(client);
            return s && (s->busyCancelled || s->stopRequested);
        };
        win::pumpUntil(ended, std::chrono::milliseconds(1000));
        --count;
        if (ended())
            break;
        // New triggers go out after seconds 3, 6 and so on up to 21, then once more after second
        // 22, when the count is -1. Success or an error other than busy ends the loop at once.
        if (second % 3 == 0 || count < 0) {
            trigger = vdiUpDnTrigger(r.uploadSession);
            if (!stillBusy(trigger, r))
                break;
            if (count < 0)
                break;  // the countdown is over: the device stays busy
        }
    }
    if (dialog)
        VantleStatusDialogDestroy(dialog);
    return trigger;
}

// Names the page's file and records its number. False after the box.
bool namePageFile(ScanClientRecord& r, const FileFormat& format, std::string* path) {
    const std::string dir = imageDirectory();
    if (dir.empty()) {
        showScanError(r, errorBox(r, text::ScanNotStarted, kFailStyle), __LINE__);
        return false;
    }
    if (!directoryExists(dir) && !makePath(dir)) {
        BoxRequest b = errorBox(r, 0, kFolderStyle);
        // The message joins a resource string with the folder's path, so it has no string number
        // and goes in as a text token.
        b.text = textToken(resourceString(text::FolderNotMade) + "\n" + dir);
        showScanError(r, b, __LINE__);
        return false;
    }
    int number = 0;
    const auto found = findFreeImageName(dir, format.extension, &number);
    if (!found) {
        showScanError(r, errorBox(r, text::ScanNotStarted, kFailStyle), __LINE__);
        return false;
    }
    *path = *found;
    copyField(r.imageFilePath, *path);
    // Zero means that no page has been named yet. With pages 4, 5 and 6, firstPage stays 4 and
    // lastPage ends at 6; a single page leaves lastPage at 0.
    if (r.firstPage == 0)
        r.firstPage = number;
    else
        r.lastPage = number;
    return true;
}

}  // namespace

// Works in a fixed order: create the session, set parameters and colour, name the file, configure
// the upload, install the peek function and trigger. A failure before the naming step only has to
// end the session; from there on fail() must also restore the page fields.
SHORT startUpload(HSCANCLIENT client, ScanClientRecord& r) {
    const bool twain = r.twainClient != 0;
    HUPDNSESSION session = 0;
    if (vdiUpDnCreate(r.deviceClient, VDI_SESSION_SCAN_UPLOAD, r.scanWindow, WM_UPDN_NOTIFY,
                      uploadModeWord(twain, r.sessionMode), &session) < 0 ||
        !session)
        return SCN_ERR_NOT_STARTED;
    r.uploadSession = session;

    const VDISCANPARMS parms = makeScanParms(r.parameters);
    const auto colour = colourSettingBytes();
    // Here a result of 0 is a failure too, while the session calls fail only below 0.
    if (vdiDOXSetObjectValue(r.deviceClient, VDI_OBJ_COLOUR_SETTING, colour.data(), VDI_TYPE_BYTES,
                             colour.size(), nullptr, 0, nullptr) <= 0 ||
        vdiUpDnSetScanParms(session, &parms) < 0) {
        endSession(r);
        return SCN_ERR_NOT_STARTED;
    }

    // A page that does not start leaves neither its name nor its number
    // behind: the name may be another client's next.
    const LONG firstBefore = r.firstPage, lastBefore = r.lastPage;
    // Puts back what namePageFile changed. If page 5 fails after page 4, lastPage returns to its
    // earlier value and the recorded path becomes empty.
    auto fail = [&] {
        endSession(r);
        r.firstPage = firstBefore;
        r.lastPage = lastBefore;
        copyField(r.imageFilePath, std::string());
        return SCN_ERR_NOT_STARTED;
    };
    const FileFormat format = chooseFileFormat(r.parameters, twain);
    std::string path;
    if (!namePageFile(r, format, &path))
        return fail();
    const VDIUPLOADCFG config = makeUploadConfig(path.c_str(), format.code);
    if (vdiUpDnCfgUpload(session, &config) < 0)
        return fail();
    const LocalClientState& local = localState(client);
    if (local.peekFunction &&
        vdiUpDnSetPeekFunc(session, local.peekFunction, local.peekData, 0) < 0)
        return fail();

    // Reset before the trigger so that pages counted from then on belong to this upload.
    localState(client).pagesReceived = 0;
    LONG trigger = vdiUpDnTrigger(session);
    if (stillBusy(trigger, r))
        trigger = waitOutBusyDevice(client, r);
    if (trigger < 0) {
        qCDebug(lcScan) << "trigger failed:" << trigger;
        // Keeps the trigger's own error code, because the caller only gets SCN_ERR_NOT_STARTED.
        localState(client).failure = trigger;
        return fail();
    }
    // Listed only once the trigger has succeeded, so a page that never started is not among the
    // written files.
    localState(client).writtenFiles.push_back(path);
    r.sessionState = 2;
    markTaskActive(r);
    return SCN_OK;
}

// Only sets the flag; waitOutBusyDevice sees it in its ended() check, closes the dialog and
// returns the last trigger result.
void noteBusyDialogButton(HSCANCLIENT client) {
    localState(client).busyCancelled = true;
}

}  // namespace pelx::scan
