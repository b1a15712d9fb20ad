#pragma once
// The data source's handlers, one family per file.

#include <string>

#include "pelx/twain/datasource.h"
#include "twainrecord.h"

namespace pelx::twain {

// Source identity, filled once per process.
const TW_IDENTITY& sourceIdentity();

// session.cpp: opening, closing, enabling, disabling, notifications.
TW_UINT16 openSource(const TW_IDENTITY* origin, TW_IDENTITY* source);
TW_UINT16 closeSource(HTWAINCLIENT client);
TW_UINT16 userInterface(HTWAINCLIENT client, TW_UINT16 msg, TW_USERINTERFACE* ui);
// The source's dialog has ended, or a run ended (wParam of 0x408): 1 sends
// MSG_XFERREADY when allowed, 2 MSG_CLOSEDSREQ.
void onUiClosed(HTWAINCLIENT client, WPARAM code);
void notifyApplication(HTWAINCLIENT client, TW_UINT16 msg);
constexpr UINT WM_TWAINUI_CLOSED = 0x408;
constexpr UINT WM_TWAIN_SCAN_NOTIFY = 0x409;
HWND createTwainWindow(HTWAINCLIENT client);

// capabilities.cpp
TW_UINT16 capability(HTWAINCLIENT client, TW_UINT16 msg, TW_CAPABILITY* cap);
void setCapabilityDefaults(TwainClientRecord& r);

// transfer.cpp
TW_UINT16 imageInfo(HTWAINCLIENT client, TW_UINT16 msg, TW_IMAGEINFO* info);
TW_UINT16 setupMemXfer(HTWAINCLIENT client, TW_UINT16 msg, TW_SETUPMEMXFER* setup);
TW_UINT16 imageLayout(HTWAINCLIENT client, TW_UINT16 msg, TW_IMAGELAYOUT* layout);
TW_UINT16 imageMemXfer(HTWAINCLIENT client, TW_UINT16 msg, TW_IMAGEMEMXFER* xfer);
TW_UINT16 imageNativeXfer(HTWAINCLIENT client, TW_UINT16 msg, TW_HANDLE* handle);
TW_UINT16 pendingXfers(HTWAINCLIENT client, TW_UINT16 msg, TW_PENDINGXFERS* pending);
// The hidden window's 0x409: the end of a page scan.
void onScanNotify(HTWAINCLIENT client, WPARAM code, LPARAM value);
// Forgets the page: memory image, file, flags (MSG_RESET, MSG_ENDXFER, closing).
void releasePage(HTWAINCLIENT client, TwainClientRecord& r);

}  // namespace pelx::twain
