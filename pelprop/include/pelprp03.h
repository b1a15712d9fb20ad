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

}  // extern "C"
