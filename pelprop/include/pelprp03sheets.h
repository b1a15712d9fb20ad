#pragma once
// The settings-sheet exports of the property sheet library.

#include "pelprp03.h"

extern "C" {

// The device settings and scan-to-e-mail sheets, modal over `owner`, on the
// device client `client`: 1 when closed with OK (the settings are then
// written), else 0.
PELPRP_API LRESULT PROP_PLSettings(HWND owner, DWORD client);
PELPRP_API LRESULT PROP_ScanEmailSettings(HWND owner, DWORD client);

}  // extern "C"
