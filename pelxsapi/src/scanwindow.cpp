// The scan window class and ScanWndProc.

#include "scanwindow.h"

#include <algorithm>

#include "acquire.h"
#include "boxes.h"
#include "clientstate.h"
#include "dialogclosed.h"
#include "library.h"
#include "notify.h"
#include "pelmsg03.h"

namespace pelx::scan {
namespace {

// Runs the hidden window through which a client hears from the device and its dialogs. The client
// handle travels as the creation parameter, is stored in the window's extra bytes on WM_CREATE,
// and is read back for each later message to lock the record. ScanWndProc then hands the message
// on: upload notices to the acquire code, a closed option dialog to onOptionDialogClosed, status
// dialog buttons to onStatusDialog. Destroying the window ends the device client. The class must
// be registered before createScanWindow is called.
constexpr uintptr_t kArrowCursor = 32512;
constexpr uintptr_t kWhiteBrush = 0;
constexpr DWORD kDetailsStyle = 0x90020000;

HSCANCLIENT clientOf(HWND hwnd) {
    return static_cast<HSCANCLIENT>(GetWindowLong(hwnd, 0));
}

void onCreate(HWND hwnd, const CREATESTRUCT* cs) {
    const auto client = static_cast<HSCANCLIENT>(reinterpret_cast<uintptr_t>(cs->lpCreateParams));
    SetWindowLong(hwnd, 0, static_cast<LONG>(client));
    // The handle is stored even if the record cannot be locked; later messages then end at the
    // same check in ScanWndProc.
    if (RecordLock r{client}) {
        r->sessionState = 0;
        r->errorShown = 0;
        r->statusDialog = 0;
    }
}

// Clears deviceClient, by which ScnUnregisterClient sees that the device client has been ended and
// does not end it twice.
void onDestroy(ScanClientRecord& r) {
    if (r.deviceClient) {
        vdiDOXUnRegister(r.deviceClient);
        vdiUnregisterClient(r.deviceClient);
        r.deviceClient = 0;
    }
    r.sessionState = 0;
}

LRESULT onStatusDialog(ScanClientRecord& r, WPARAM code) {
    // Closing the frame and the first button mean the same: the failed scan is over. The client
    // then gets its done notice with 1, whereas a finished page file gives 0.
    if (code == VMSG_NOTIFY_CLOSED || code == VMSG_NOTIFY_BUTTON1) {
        if (r.statusDialog)
            VantleStatusDialogDestroy(r.statusDialog);
        r.statusDialog = 0;
        notifyDone(r, 1);
    } else if (code == VMSG_NOTIFY_BUTTON2 && r.statusDialog) {
        BoxRequest box;
        box.owner = r.statusDialog;
        box.style = kDetailsStyle;
        box.deviceId = r.deviceId;
        box.text = textToken(fieldText(r.errorText));
        box.caption = textToken("  ");
        showBox(box, __LINE__);
        // Checked again, because the dialog's field may have been cleared while the box was up.
        if (r.statusDialog)
            VantleStatusDialogEnableButtons(r.statusDialog, TRUE);
    }
    return 0;
}

}  // namespace

bool registerScanWindowClass(HINSTANCE module) {
    WNDCLASS wc{};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = ScanWndProc;
    // Room for the 32-bit client handle that onCreate stores at offset 0 and clientOf reads.
    wc.cbWndExtra = 4;
    wc.hInstance = module;
    wc.hCursor = kArrowCursor;
    wc.hbrBackground = kWhiteBrush;
    wc.lpszClassName = kScanWindowClass;
    if (RegisterClass(&wc))
        return true;
    // Already there in this process (a second load): it is ours.
    WNDCLASS existing{};
    // Comparing the procedure makes sure that a class of the same name belongs to this code and
    // not to another module.
    return GetClassInfo(module, kScanWindowClass, &existing) && existing.lpfnWndProc == ScanWndProc;
}

void unregisterScanWindowClass(HINSTANCE module) {
    UnregisterClass(kScanWindowClass, module);
}

HWND createScanWindow(HSCANCLIENT client) {
    // The handle is passed by value inside the pointer; onCreate converts it back and never
    // dereferences it.
    return CreateWindow(kScanWindowClass, "", WS_POPUP, 0, 0, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                        moduleHandle(), reinterpret_cast<void*>(static_cast<uintptr_t>(client)));
}

}  // namespace pelx::scan

using namespace pelx::scan;

extern "C" {

BOOL InitScanAPI() {
    return registerScanWindowClass(moduleHandle()) ? TRUE : FALSE;
}

void TermScanAPI() {
    unregisterScanWindowClass(moduleHandle());
}

LRESULT ScanWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Arrives before WM_CREATE, when no client is stored yet. It must not reach the check below,
    // since answering 0 to WM_NCCREATE makes the window creation fail.
    if (message == WM_NCCREATE)
        return DefWindowProc(hwnd, message, wParam, lParam);
    if (message == WM_CREATE) {
        onCreate(hwnd, reinterpret_cast<const CREATESTRUCT*>(lParam));
        return 0;
    }
    const HSCANCLIENT client = clientOf(hwnd);
    if (!client)
        return 0;
    RecordLock r(client);
    // A window can outlive its record for a few messages; these are swallowed.
    if (!r)
        return 0;
    switch (message) {
        case WM_DESTROY:
            onDestroy(*r);
            return 0;
        case WM_UPDN_NOTIFY:
            if (wParam == UDN_NEW_PAGE) {
                LocalClientState& local = localState(client);
                // Keeps the highest page number seen, so a repeated or late notice cannot lower
                // the count.
                local.pagesReceived = std::max(local.pagesReceived, static_cast<int>(lParam));
                notifyNewPage(*r, lParam);
                return 0;
            }
            if (wParam == UDN_END_OF_DATA) {
                handleEndOfUpload(client, *r, static_cast<LONG>(lParam));
                return 0;
            }
            break;
        case WM_SCANUI_CLOSED:
            return onOptionDialogClosed(*r, wParam, lParam);
        case WM_SCAN_ABORT:
            // Other values of wParam get the default processing.
            if (wParam != 2)
                break;
            if (r->uploadSession) {
                vdiUpDnAbort(r->uploadSession);
                vdiUpDnDestroy(r->uploadSession);
                // Cleared after the session is destroyed, so that ScnUnregisterClient does not
                // destroy it a second time.
                r->uploadSession = 0;
            }
            return 0;
        case WM_STATUSDLG_NOTIFY:
            return onStatusDialog(*r, wParam);
        case WM_BUSYDLG_NOTIFY:
            // Cancel or the frame's close ends the wait; Help has nothing to show.
            if (wParam == VMSG_NOTIFY_CLOSED || wParam == VMSG_NOTIFY_BUTTON1)
                noteBusyDialogButton(client);
            else
                VantleStatusDialogEnableButtons(static_cast<HWND>(lParam), TRUE);
            return 0;
        case WM_SCAN_RESULT:
            // Only records the answer, for code that looks at resultFlag and resultValue later.
            r->resultFlag = 1;
            r->resultValue = static_cast<LONG>(lParam);
            return 0;
        default:
            break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // extern "C"
