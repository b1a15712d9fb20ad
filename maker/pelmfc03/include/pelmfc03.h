#pragma once
// The dialog and control library: the product's dialog base, bitmap buttons
// and windows, numeric, phone-number and fax-header edits, a list, the
// calendar dialog and macro strings, on the application framework.

#include "pelmfc03/bitmappalette.h"
#include "pelmfc03/calendardialog.h"
#include "pelmfc03/edits.h"
#include "pelmfc03/macrostring.h"
#include "pelmfc03/vantledialog.h"
#include "pelx/resmodule.h"

// Call once at start with the program's resource module: the framework's
// questions (save changes?) and failure reports then go through the
// product's message boxes (the message-box library) with texts of this
// library. Returns FALSE for a module that is not loaded.
extern "C" BOOL InitPelMfcDll(HINSTANCE resourceModule);

// Message codes of this library's boxes.
constexpr DWORD PELMFC_CODE_SAVE_MODIFIED = 0xA0300001;  // warning class, facility 0x30
constexpr DWORD PELMFC_CODE_FAILURE = 0xB0300002;        // error class
