#pragma once
// The start window's message boxes and its replies to requesters.

#include "pelx/wintypes.h"

namespace pelx::start {

enum class StartBox {
    FaxBusy,          // a fax request while another is served
    ScanBusy,         // a scan or e-mail request while a hand-off is busy
    NoPort,           // the device has no port for the scanner
    ViewerTimeout,    // the viewer did not announce itself in time
    ViewerNotStarted  // the viewer could not be started for a scan to e-mail
};

// 0x80040000 | class << 28 | number, as the boxes carry it.
DWORD startBoxCode(StartBox box);
// Shows the box owned by the start window; the answer.
int showStartBox(StartBox box);
// The e-mail box: no e-mail program is set up.
int showNoEmailBox();

// A reply message a requester may be sent: a message of its own
// (WM_USER and above), never a system message such as WM_CLOSE or WM_QUIT.
bool isReplyMessage(UINT message);
// Posts the reply when the requester is known and still exists.
void postReply(HWND requester, UINT message, WPARAM word, LPARAM value = 0);

}  // namespace pelx::start
