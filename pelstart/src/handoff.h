#pragma once
// The scan hand-off: the start window opens the scan option dialog for a
// requester, starts the viewer and, once both the dialog has closed and the
// viewer has announced itself, hands the chosen parameters (or the news that
// the scan was cancelled) to the viewer with WM_COPYDATA.

#include "pelx/win/winapi.h"

namespace pelx::start {

// SWM_SCAN and SWM_EMAIL_SCAN: 1 when accepted (the reply comes later).
LRESULT startScan(HWND requester, UINT reply);
LRESULT startEmailScan(HWND requester, UINT reply);
// SWM_SCAN_UI_DONE with the dialog's result (1 OK, 2 Cancel).
LRESULT scanDialogClosed(WPARAM result);
// SWM_VIEWER_READY: the viewer's window. Refused (0) unless the window
// belongs to a program this start program launched.
LRESULT viewerReady(HWND viewer);
// The deliver and cancel steps (timers 150 and 151, SWM_SCAN_DELIVER and
// SWM_SCAN_CANCEL). 0 when no hand-off is busy: nothing is done then.
LRESULT deliverStep();
LRESULT cancelStep();
// Clean-up: a busy hand-off is cancelled and its requester told 0.
void endHandoffAtCleanup();

// Starts the viewer for a hand-off with " -s -h %d -m %d" or
// " -e -h %d -m %d"; the path is the product ini's "Winexec" "PELVIEWR".
bool launchViewer(bool email);
// True when `viewer` is a window of a program started by this one.
bool isLaunchedViewer(HWND viewer);

}  // namespace pelx::start
