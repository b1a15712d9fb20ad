#pragma once
// The command exports of the property sheet library. Callers load the
// library by module key "PropertyPages" and find these by name.
//
// Forwarding exports: each posts one request to the start window (found by
// class and title) with the caller's window and reply message; the start
// window answers by posting the reply message (word 1 done, 0 refused).
// Result: nonzero when the request was posted, 0 when no start window runs.

#include "pelx/win/winapi.h"

#define PELPRP_API __attribute__((visibility("default")))

extern "C" {

PELPRP_API LRESULT PROP_StartFax(HWND window, UINT reply);
PELPRP_API LRESULT PROP_StartCopy(HWND window, UINT reply);
PELPRP_API LRESULT PROP_StartScan(HWND window, UINT reply);
PELPRP_API LRESULT PROP_StartEmailScan(HWND window, UINT reply);
PELPRP_API LRESULT PROP_CloseAutoPrompt();
PELPRP_API LRESULT PROP_MinimizeAutoPrompt();

// The fax settings sheets, modal, over the device of `client`: 1 when closed
// with OK (the settings are then written to the device), else 0. No reply.
PELPRP_API LRESULT PROP_SendFaxSettings(HWND owner, DWORD client);
PELPRP_API LRESULT PROP_ReceiveFaxSettings(HWND owner, DWORD client);

// Help topic 1004 for the device; replies 0, 0. 0 without a device client.
PELPRP_API LRESULT PROP_StartHelp(HWND window, UINT reply);
// The scan-open dialog; replies 0, 0. 0 without a device client.
PELPRP_API LRESULT PROP_DisplayOpenScanDir(HWND window, UINT reply);
// The settings (4339), more-fax (4340) and help (4341) pop-up menus at the
// pointer. The chosen command's reply (word 1) is posted unless the command
// answers itself; 1 when a reply was posted or will come, 0 for a dismissed
// menu.
PELPRP_API LRESULT PROP_DisplaySettings(HWND window, UINT reply);
PELPRP_API LRESULT PROP_DisplayMoreFax(HWND window, UINT reply);
PELPRP_API LRESULT PROP_DisplayHelp(HWND window, UINT reply);
// The device printer's settings (the print queue "PrtDrvName"), kept as the
// queue's defaults for the user. Nonzero on success.
PELPRP_API LRESULT PROP_PrintSettings(HWND owner, DWORD client);
// Asks the device library to scan the feeder for a fax; 1 when accepted. When
// the scan is done it calls the export named "_PROP_FinishFaxScan@20" (found
// as PROP_FinishFaxScan), which opens the pages in the viewer.
PELPRP_API LRESULT PROP_StartFaxScan(DWORD, DWORD, const char* text);
PELPRP_API LRESULT PROP_FinishFaxScan(const char* text, LONG status, DWORD pages,
                                      const char* faxFile, DWORD reserved);

// A file chosen and printed on the device's print queue: 1 when it was
// handed to the queue. The default printer is never changed.
PELPRP_API LRESULT PRINT_PrintDialogBox(HWND owner, DWORD client);
PELPRP_API UINT PRINT_HookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// A scanned image chosen and opened in the viewer: 1 when a file was chosen.
PELPRP_API LRESULT SCAN_ScanOpenDialogBox(HWND owner, DWORD client);
PELPRP_API LRESULT PROP_ScanOpenParentWndProc(HWND hwnd, UINT message, WPARAM wParam,
                                              LPARAM lParam);

}  // extern "C"
