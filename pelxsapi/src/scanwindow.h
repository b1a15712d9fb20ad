#pragma once
// The client's hidden scan window (class "ScanAPIWnd"), which receives the
// device's upload notices and the status dialogs' notifications.

#include "pelsci03.h"
#include "pelx/resmodule.h"

namespace pelx::scan {

constexpr const char* kScanWindowClass = "ScanAPIWnd";
// The busy countdown's status dialog tells the scan window of a button press
// with this message (ours; the error dialog keeps WM_STATUSDLG_NOTIFY).
constexpr UINT WM_BUSYDLG_NOTIFY = 0x410;

bool registerScanWindowClass(HINSTANCE module);
void unregisterScanWindowClass(HINSTANCE module);

// A pop-up window at 0,0 with the client handle as creation parameter; 0 on
// failure.
HWND createScanWindow(HSCANCLIENT client);

}  // namespace pelx::scan
