#pragma once
// The fax control libraries, loaded by module key: "FaxCtrl" (pelfct03,
// kept loaded while the start program runs) and "FaxCas" (pelcas03). A call
// into a library that could not be loaded fails.

#include "pelx/wintypes.h"

namespace pelx::start {

LONG faxCasLoad();                       // MVCASLoad(0): 0 on success
LONG faxCasUnload();                     // MVCASUnLoad(0)
LONG faxInit();                          // MVFCInit(0, 0, 0)
LONG faxTerm();                          // MVFCTerm()
LONG faxScheduleFeeder(HWND window);     // MVFCScheduleADFFax: 0 on success
LONG faxScheduleQuickNote(HWND window);  // MVFCScheduleQuickNoteFax
// Unloads both libraries (after the clean-up's calls).
void releaseFaxLibraries();

}  // namespace pelx::start
