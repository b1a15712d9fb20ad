// The start window's procedure: initialisation, clean-up and the requests
// of the other programs.

#include "startwindow.h"

#include <cstring>

#include "configaccess.h"
#include "faxcontrol.h"
#include "handoff.h"
#include "pelmsg03.h"
#include "pelx/config/prodconfig.h"
#include "pelx/profile.h"
#include "pelx/utils/modulelaunch.h"
#include "startboxes.h"
#include "startstate.h"

namespace pelx::start {
namespace {

// A missing key counts as 1, so the prompt is on by default; without a device ini it is off.
bool promptEnabledInDeviceIni() {
    char ini[260] = {};
    if (vdiGetDevIniFileName(startState().deviceClient, ini, sizeof ini) <= 0)
        return false;
    return GetPrivateProfileInt("Software Settings", "PromptEnable", 1, ini) == 1;
}

// Handed to the prompt as its closed callback. The prompt is destroyed only when the ini says 0;
// otherwise its handle stays recorded and showPrompt can bring the same window back. A call for a
// window other than the recorded one is ignored.
void promptClosed(HWND prompt) {
    StartState& s = startState();
    if (prompt != s.autoPrompt)
        return;
    char ini[260] = {};
    const bool haveIni = vdiGetDevIniFileName(s.deviceClient, ini, sizeof ini) > 0;
    if (haveIni && GetPrivateProfileInt("Software Settings", "PromptEnable", 1, ini) == 0)
        destroyAutoPrompt();
}

// "AutoPrompt" needs three things in turn: PromptNoCreate at 0 or absent, a PELCBTN library that
// loads, and an EnableCreateBtn export that returns nonzero. Otherwise the answer is
// "AutoPrompt2".
const char* skinSection(const char* productIni) {
    if (GetPrivateProfileInt("Software Settings", "PromptNoCreate", 0, productIni) != 0)
        return "AutoPrompt2";
    auto module = LoadModuleLibrary("PELCBTN");
    if (!module)
        return "AutoPrompt2";
    auto enable = module->function<int (*)()>("EnableCreateBtn");
    return enable && enable() ? "AutoPrompt" : "AutoPrompt2";
}

// Events of the object reach the window as a posted message. The handle is returned even when it
// is 0, which unregisterObject accepts.
HOBJECT registerAndTrap(const char* name, DWORD deviceId, UINT message) {
    const HOBJECT object = ObjRegisterObject(name, deviceId);
    if (object)
        ObjSetTrapEventMsg(object, OBJ_TRAP_POST, startState().window, message, 0);
    return object;
}

// Runs from SWM_INIT, once the window exists. Both early exits destroy the window, and the
// WM_DESTROY that follows calls cleanUp, which skips whatever has not been set up yet.
void initialise(HWND hwnd) {
    StartState& s = startState();
    s.deviceClient = vdiRegisterClient(kClientName, 0);
    if (!s.deviceClient) {
        DestroyWindow(hwnd);
        return;
    }
    if (setupWizardRequested())
        RunModule("PELXWIZ", "", SW_SHOWNORMAL);
    s.doxRegistered = vdiDOXRegister(s.deviceClient, hwnd, SWM_DOX_NOTIFY) != 0;
    const DWORD deviceId = static_cast<DWORD>(vdiDevGetInfo(s.deviceClient, VDI_INFO_DEVICE_ID));

    s.shutdownObject = ObjRegisterObject("ShutdownRequest", deviceId);
    if (s.shutdownObject) {
        WORD type = 0;
        LONG value = 0;
        // Tested before the prompt and the fax libraries are set up, so a program started during a
        // shutdown does neither.
        if (ObjGetValue(s.shutdownObject, &type, &value, sizeof value) >= 0 && value == 1) {
            // A shutdown is under way: end quietly. The clean-up releases
            // the device client (once).
            DestroyWindow(hwnd);
            return;
        }
        ObjSetTrapEventMsg(s.shutdownObject, OBJ_TRAP_POST, hwnd, SWM_SHUTDOWN_EVENT, 0);
    }
    s.connectObject = registerAndTrap("DeviceConnect", deviceId, SWM_DEVICECONNECT_EVENT);
    s.enableObject = registerAndTrap("SoftwareEnable", deviceId, SWM_SOFTWAREENABLE_EVENT);
    const bool prompting = s.enableObject && (s.showOnDemand || promptEnabledInDeviceIni());
    if (prompting)
        createAutoPrompt(s.showOnDemand);

    s.faxLoaded = s.faxStarted = false;
    // A library that could not be loaded gives -1, so both flags stay false and the fax calls in
    // clean-up and on reconnect are skipped.
    if (faxCasLoad() == 0) {
        s.faxLoaded = true;
        faxInit();
        s.faxStarted = true;
    }
}

void unregisterObject(HOBJECT& object) {
    if (object)
        ObjUnregisterObject(object);
    object = 0;
}

// The quitting flag in the window procedure lets this run once. A running copy and hand-off are
// ended while the device client is still registered, and the client is released after them.
void cleanUp() {
    StartState& s = startState();
    unregisterObject(s.shutdownObject);
    unregisterObject(s.connectObject);
    unregisterObject(s.enableObject);
    if (s.hooks.abortCopy)
        s.hooks.abortCopy();
    endHandoffAtCleanup();
    destroyAutoPrompt();
    // The fax calls go in the reverse order of initialise. They must come before
    // releaseFaxLibraries, because a call after it would load the library again.
    if (s.faxStarted)
        faxTerm();
    s.faxStarted = false;
    if (s.faxLoaded)
        faxCasUnload();
    s.faxLoaded = false;
    releaseFaxLibraries();
    if (s.deviceClient) {
        if (s.doxRegistered)
            vdiDOXUnRegister(s.deviceClient);
        vdiUnregisterClient(s.deviceClient);
    }
    s.doxRegistered = false;
    s.deviceClient = 0;  // released once, whatever ends the program next
    PostQuitMessage(0);
}

// State 1 starts the fax control; 2 aborts a copy and stops the fax control; other values do
// nothing. faxLoaded stays set through a disconnect, so a later 1 needs just faxInit, and
// faxStarted keeps repeated events from starting or stopping it twice.
void deviceConnection(LPARAM state) {
    StartState& s = startState();
    if (state == 1) {
        if (s.faxLoaded && !s.faxStarted) {
            faxInit();
            s.faxStarted = true;
        }
    } else if (state == 2) {
        if (s.hooks.abortCopy)
            s.hooks.abortCopy();
        if (s.faxLoaded && s.faxStarted) {
            faxTerm();
            s.faxStarted = false;
        }
    }
}

// Replies before returning. The busy flag matters only for a request that arrives while the
// schedule call is still running, for example through messages dispatched in it. The libraries' 0
// for success becomes the requester's 1.
LRESULT faxRequest(HWND requester, UINT reply, bool feeder) {
    StartState& s = startState();
    if (s.faxBusy) {
        showStartBox(StartBox::FaxBusy);
        postReply(requester, reply, 0);
        return 0;
    }
    s.faxBusy = true;
    const LONG result = feeder ? faxScheduleFeeder(requester) : faxScheduleQuickNote(requester);
    postReply(requester, reply, result == 0 ? 1 : 0);
    s.faxBusy = false;
    return result == 0 ? 1 : 0;
}

LRESULT aboutBox(HWND owner, UINT reply) {
    StartState& s = startState();
    if (s.aboutBusy) {
        postReply(owner, reply, 0);
        return 0;
    }
    s.aboutBusy = true;
    vdiUIMAboutBox(owner, s.deviceClient);
    s.aboutBusy = false;
    postReply(owner, reply, 1);
    return 1;
}

// An existing window is reused and marked as shown on demand, which keeps softwareEnable from
// destroying it. A handle whose window is gone counts as no prompt.
void showPrompt() {
    StartState& s = startState();
    if (s.autoPrompt && IsWindow(s.autoPrompt)) {
        SendMessage(s.autoPrompt, APM_SHOWN_ON_DEMAND, 1, 0);
        s.promptOnDemand = true;
        if (s.hooks.showAutoPrompt)
            s.hooks.showAutoPrompt(s.autoPrompt);
    } else {
        createAutoPrompt(true);
    }
}

void softwareEnable(LPARAM value) {
    StartState& s = startState();
    // Just the lowest bit counts: 3 enables, 2 disables.
    if (value & 1) {
        if (!s.autoPrompt)
            createAutoPrompt(false);
    } else if (s.autoPrompt && !s.promptOnDemand) {
        destroyAutoPrompt();
    }
}

// Requests carry the requester and a reply message. A requester that names
// a system message as its reply is refused: the start window never posts
// WM_CLOSE, WM_QUIT and the like to another program's window for it.
bool acceptableRequest(WPARAM requester, LPARAM reply) {
    // Without a requester the reply value does not matter, as postReply then sends nothing.
    return !requester || isReplyMessage(static_cast<UINT>(reply));
}

bool isRequest(UINT message) {
    // SWM_SCAN_UI_DONE stays out: its word is the dialog's result, and a 1 there would be taken
    // for a requester.
    switch (message) {
        case SWM_FAX_ADF:
        case SWM_FAX_QUICKNOTE:
        case SWM_COPY:
        case SWM_SCAN:
        case SWM_ABOUT:
        case SWM_EMAIL_SCAN:
            return true;
        default:
            return false;
    }
}

}  // namespace

void createAutoPrompt(bool onDemand) {
    StartState& s = startState();
    char ini[520] = {};
    if (vdiGetProdIniFileName(s.deviceClient, ini, sizeof ini) <= 0) {
        MessageBox(0, "Could not open ini file.", "AutoPrompt not started", MB_OK);
        return;
    }
    AutoPromptRequest r;
    r.instance = s.instance;
    r.resModule = s.resModule;
    // Points into the local buffer, so it holds only during the hook's call.
    r.productIni = ini;
    r.section = skinSection(ini);
    r.showOnDemand = onDemand;
    r.closed = promptClosed;
    // Replaces whatever handle was recorded, which is why showPrompt and softwareEnable look for
    // an existing prompt first. Without the hook it is 0, and promptOnDemand is then false.
    s.autoPrompt = s.hooks.createAutoPrompt ? s.hooks.createAutoPrompt(r) : 0;
    s.promptOnDemand = s.autoPrompt && onDemand;
}

void destroyAutoPrompt() {
    StartState& s = startState();
    if (s.autoPrompt && IsWindow(s.autoPrompt))
        SendMessage(s.autoPrompt, APM_DESTROY, 0, 0);
    s.autoPrompt = 0;
    s.promptOnDemand = false;
}

// The state is filled before CreateWindowEx, since WM_CREATE arrives during that call. A failed
// class registration returns 0, and runStartProgram then skips its loop.
HWND createStartWindow(HINSTANCE instance, HINSTANCE resModule, bool showOnDemand) {
    StartState& s = startState();
    s.instance = instance;
    s.resModule = resModule;
    s.showOnDemand = showOnDemand;
    WNDCLASS wc{};
    wc.lpfnWndProc = START_WndProc;
    wc.hInstance = instance;
    wc.hIcon = 4920;
    wc.lpszClassName = kClassName;
    if (!RegisterClass(&wc))
        return 0;
    return CreateWindowEx(0, kClassName, kWindowTitle, 0, 0, 0, 0, 0, 0, 0, instance, nullptr);
}

void unregisterStartClass(HINSTANCE instance) {
    UnregisterClass(kClassName, instance);
}

}  // namespace pelx::start

using namespace pelx::start;

// Cases that return give the sender their own answer; those that break go on to DefWindowProc.
extern "C" __attribute__((visibility("default"))) LRESULT START_WndProc(HWND hwnd, UINT message,
                                                                        WPARAM wParam,
                                                                        LPARAM lParam) {
    StartState& s = startState();
    if (isRequest(message) && !acceptableRequest(wParam, lParam))
        return 0;
    const HWND requester = static_cast<HWND>(wParam);
    const UINT reply = static_cast<UINT>(lParam);
    switch (message) {
        case WM_CREATE:
            // CreateWindowEx has not returned yet, so the handle is stored here. Posting SWM_INIT
            // puts off initialise, which may destroy the window, until creation is over.
            s.window = hwnd;
            PostMessage(hwnd, SWM_INIT, 0, 0);
            break;
        case SWM_INIT:
            initialise(hwnd);
            break;
        case WM_DESTROY:
        case WM_ENDSESSION:
            // Both messages can come for the same window; quitting is set before cleanUp, so the
            // second does not run it again.
            if (s.window == hwnd && !s.quitting) {
                s.quitting = true;
                cleanUp();
            }
            break;
        case WM_TIMER:
            if (wParam == kDeliverTimer)
                deliverStep();
            else if (wParam == kCancelTimer)
                cancelStep();
            break;
        case SWM_QUIT:
            if (!s.quitting)
                DestroyWindow(hwnd);
            break;
        case SWM_SHUTDOWN_EVENT:
            if (lParam == 1)
                PostMessage(hwnd, SWM_QUIT, 0, 0);
            break;
        case SWM_DEVICECONNECT_EVENT:
            deviceConnection(lParam);
            break;
        case SWM_REQUEST_SHUTDOWN:
            // The window does not quit here; it does so when SWM_SHUTDOWN_EVENT brings it the
            // value 1.
            if (s.shutdownObject)
                ObjSetValueInt(s.shutdownObject, 1, 0);
            break;
        case SWM_SOFTWAREENABLE_EVENT:
            softwareEnable(lParam);
            break;
        case SWM_COPY_UPLOAD_NOTIFY:
        case SWM_COPY_DOWNLOAD_NOTIFY:
            if (s.hooks.copyNotify)
                return s.hooks.copyNotify(message, wParam, lParam);
            break;
        case SWM_SHOW_PROMPT:
            showPrompt();
            break;
        case SWM_FAX_ADF:
            return faxRequest(requester, reply, true);
        case SWM_FAX_QUICKNOTE:
            return faxRequest(requester, reply, false);
        case SWM_COPY:
            if (s.hooks.startCopy)
                return s.hooks.startCopy(requester, reply);
            // No copy job is installed, so the requester is told 0 here.
            postReply(requester, reply, 0);
            return 0;
        case SWM_PING:
            return 1;
        case SWM_SCAN:
            return startScan(requester, reply);
        case SWM_SCAN_UI_DONE:
            return scanDialogClosed(wParam);
        case SWM_ABOUT:
            return aboutBox(requester, reply);
        case SWM_CLOSE_PROMPT:
            if (s.autoPrompt && IsWindow(s.autoPrompt))
                PostMessage(s.autoPrompt, WM_CLOSE, 0, 0);
            break;
        case SWM_MINIMIZE_PROMPT:
            if (s.autoPrompt && IsWindow(s.autoPrompt))
                ShowWindow(s.autoPrompt, SW_MINIMIZE);
            break;
        case SWM_VIEWER_READY:
            return viewerReady(requester);
        case SWM_SCAN_CANCEL:
            return cancelStep();
        case SWM_SCAN_DELIVER:
            return deliverStep();
        case SWM_EMAIL_SCAN:
            return startEmailScan(requester, reply);
        default:
            break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}
