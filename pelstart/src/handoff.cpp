/*
 * Carries one scan request at a time from requester to viewer. startScan opens the option dialog
 * and launches the viewer, and the path goes on through scanDialogClosed; startEmailScan has no
 * option dialog and takes its parameters from the device ini. Both lead to deliverStep or
 * cancelStep, which a window timer repeats until viewerReady has recorded a window or the wait
 * runs out. The shared ScanHandoff in the start state is busy from begin to end, and its requester
 * gets the reply as a posted message.
 */
#include "handoff.h"

#include "configaccess.h"
#include "emailparameters.h"
#include "pelmsg03.h"
#include "pelx/utils/emailclient.h"
#include "pelx/utils/helplink.h"
#include "startboxes.h"
#include "startstate.h"

namespace pelx::start {
namespace {

// A viewer that does not take its data within this time is given up on, so
// a hung viewer cannot hang the start window.
constexpr UINT kCopyDataTimeoutMs = 30000;

ScanHandoff& handoff() {
    return startState().handoff;
}

// Word 1 with value 1 reports parameters handed over, word 1 with value 0 a cancelled scan, and
// word 0 a hand-off that failed.
void reply(WPARAM word, LPARAM value = 0) {
    postReply(handoff().requester, handoff().replyMessage, word, value);
}

void begin(HWND requester, UINT message) {
    ScanHandoff& h = handoff();
    h.busy = true;
    h.requester = requester;
    h.replyMessage = message;
    // Cleared so that a window left from an earlier hand-off cannot receive this one's data.
    h.viewer = 0;
    h.timer = 0;
    h.waited = 0;
}

void end() {
    handoff().busy = false;
    handoff().requester = 0;
}

void endWith(WPARAM word) {
    reply(word);
    end();
}

// The wait timer that runs is the one killed, whichever it is.
void killWaitTimer() {
    ScanHandoff& h = handoff();
    if (h.timer)
        KillTimer(startState().window, h.timer);
    h.timer = 0;
}

void startWaitTimer(uintptr_t id) {
    ScanHandoff& h = handoff();
    // When SetTimer fails the id stays 0, which the steps read as no wait running.
    h.timer = SetTimer(startState().window, id, kWaitTickMs, nullptr) ? id : 0;
    h.waited = 0;
}

void sendToViewer(ULONG_PTR kind) {
    ScanHandoff& h = handoff();
    COPYDATASTRUCT data{kind, 0, nullptr};
    if (kind == kCopyDataScan) {
        data.cbData = sizeof h.parameters;
        data.lpData = &h.parameters;
    }
    ULONG_PTR result = 0;
    // The call is synchronous, so data and the parameters it points to stay valid while the viewer
    // reads them.
    SendMessageTimeout(h.viewer, WM_COPYDATA, startState().window, reinterpret_cast<LPARAM>(&data),
                       SMTO_NORMAL, kCopyDataTimeoutMs, &result);
}

bool viewerExists() {
    return handoff().viewer && IsWindow(handoff().viewer);
}

// Steps 1 and 2 of both requests: refused while busy or without a port.
bool refusedWhileBusy(HWND requester, UINT message) {
    if (!handoff().busy)
        return false;
    showStartBox(StartBox::ScanBusy);
    // The refused caller's own window and message are used, since the stored pair belongs to the
    // request still running.
    postReply(requester, message, 0);
    return true;
}

}  // namespace

LRESULT startScan(HWND requester, UINT message) {
    StartState& s = startState();
    if (refusedWhileBusy(requester, message))
        return 0;
    const LONG port = vdiDevGetInfo(s.deviceClient, VDI_INFO_PORT_ID);
    if (port < 0) {
        showStartBox(StartBox::NoPort);
        postReply(requester, message, 0);
        return 0;
    }
    begin(requester, message);
    ScanHandoff& h = handoff();
    h.scanClient = ScnRegisterClient(kClientName, 0, 0, port);
    if (!h.scanClient) {
        endWith(0);
        return 0;
    }
    if (!ScnDisplayUserInfc(h.scanClient, s.window, requester, SWM_SCAN_UI_DONE)) {
        ScnUnregisterClient(h.scanClient);
        h.scanClient = 0;
        endWith(0);
        return 0;
    }
    if (!launchViewer(false)) {
        // Undone in the reverse order of setting up: the dialog goes before the client it belongs
        // to.
        ScnCloseUserInfc(h.scanClient);
        ScnUnregisterClient(h.scanClient);
        h.scanClient = 0;
        endWith(0);
        return 0;
    }
    return 1;
}

LRESULT startEmailScan(HWND requester, UINT message) {
    StartState& s = startState();
    if (refusedWhileBusy(requester, message))
        return 0;
    if (DidYouKnowDialog(s.resModule, 4978, requester, 2, "EmailClientConfigured", nullptr) != 2)
        QuirlHelpTopic(s.window, defaultDeviceId(), 9964);
    begin(requester, message);
    handoff().scanClient = 0;
    const bool usable = IsMapiAvailable() || (IsAolEnabled() && IsAolInstalled());
    if (!usable) {
        showNoEmailBox();
        endWith(0);
        return 0;
    }
    if (!launchViewer(true)) {
        // No viewer will ever announce itself: end now rather than wait.
        showStartBox(StartBox::ViewerNotStarted);
        endWith(0);
        return 0;
    }
    char ini[260] = {};
    const bool haveIni = vdiGetDevIniFileName(s.deviceClient, ini, sizeof ini) > 0;
    handoff().parameters = emailScanParameters(haveIni ? ini : "");
    deliverStep();
    return 1;
}

LRESULT scanDialogClosed(WPARAM result) {
    ScanHandoff& h = handoff();
    if (!h.busy)
        return 0;
    if (!h.scanClient) {
        endWith(0);
        return 0;
    }
    const HSCANCLIENT client = h.scanClient;
    ScnCloseUserInfc(client);
    // The parameters are read while the client is still registered; if that fails, OK is treated
    // as a cancel.
    if (result == 1 && ScnGetParameter(client, &h.parameters) == 0)
        deliverStep();
    else
        cancelStep();
    ScnUnregisterClient(client);
    h.scanClient = 0;
    return 0;
}

LRESULT viewerReady(HWND viewer) {
    if (!isLaunchedViewer(viewer))
        return 0;
    // Only recorded here; the next timer tick finds it and delivers or cancels.
    handoff().viewer = viewer;
    if (!handoff().busy)
        sendToViewer(kCopyDataCancel);  // nothing to scan for it
    return 1;
}

LRESULT deliverStep() {
    ScanHandoff& h = handoff();
    const StartState& s = startState();
    if (!h.busy)
        return 0;
    if (viewerExists()) {
        sendToViewer(kCopyDataScan);
        killWaitTimer();
        reply(1, 1);
        end();
        return 1;
    }
    if (!IsWindow(s.window))
        return 0;
    // The first step starts the timer and each tick comes back here. With a limit of 300000, 3000
    // ticks of 100 fill waited and the one after gives up.
    if (!h.timer) {
        startWaitTimer(kDeliverTimer);
    } else if (h.waited >= s.waitLimit) {
        killWaitTimer();
        endWith(0);  // the viewer never came: nothing was scanned
        showStartBox(StartBox::ViewerTimeout);
    } else {
        h.waited += kWaitTickMs;
    }
    return 1;
}

LRESULT cancelStep() {
    ScanHandoff& h = handoff();
    const StartState& s = startState();
    if (!h.busy)
        return 0;
    if (viewerExists()) {
        sendToViewer(kCopyDataCancel);
        killWaitTimer();
        reply(1, 0);
        end();
        return 1;
    }
    if (!IsWindow(s.window))
        return 0;
    if (!h.timer) {
        startWaitTimer(kCancelTimer);
    } else if (h.timer == kDeliverTimer) {
        // A deliver wait turns into a cancel wait, with waited back at 0 and the full limit ahead.
        killWaitTimer();
        startWaitTimer(kCancelTimer);
    } else if (h.waited < s.waitLimit) {
        h.waited += kWaitTickMs;
    } else {
        killWaitTimer();
        // Without a viewer the scan still counts as cancelled, so the word is 1, unlike the 0 of a
        // deliver wait that ran out.
        endWith(1);
    }
    return 1;
}

void endHandoffAtCleanup() {
    ScanHandoff& h = handoff();
    if (!h.busy)
        return;
    if (h.scanClient) {
        ScnCloseUserInfc(h.scanClient);
        ScnUnregisterClient(h.scanClient);
        h.scanClient = 0;
    }
    cancelStep();
    // The cancel step may have just started a timer, so the kill comes after it.
    killWaitTimer();
    if (h.busy)  // the cancel step did not answer
        postReply(h.requester, h.replyMessage, 0);
    h.busy = false;
    h.requester = 0;
}

}  // namespace pelx::start
