#pragma once
// The fax control library: schedules faxes from the device's feeder and
// quick-note faxes, and hears how fax scans and fax previews ended. Every
// call is recorded, one line each, in "fax/pelfct03.log" under the data root.
//
// Results: 0 on success, nonzero on failure.

#include "pelx/wintypes.h"

extern "C" {

// Starts fax control: the library takes a device client of its own. The
// arguments are reserved (0). A second call keeps the first client.
LONG MVFCInit(DWORD reserved1, DWORD reserved2, DWORD reserved3);
// Ends fax control (its device client goes).
LONG MVFCTerm();
// Schedules a fax of the pages in the feeder for `window`'s user: the
// device scans them into a fax file under "fax/" of the data root and the
// fax becomes a job in the device's fax queue. Fails when the feeder is
// empty or the device refuses the scan.
LONG MVFCScheduleADFFax(HWND window);
// Schedules a quick-note fax (a cover page only).
LONG MVFCScheduleQuickNoteFax(HWND window);

// Called by the device library when a fax scan asked for here has ended.
LONG MVFCFaxScanDone(const char* text, LONG status, DWORD pages, const char* file, DWORD reserved);
// Called by the viewer when a fax preview ends.
LONG MVFCFaxPreviewDone(DWORD job, DWORD job2, DWORD reserved, DWORD pages, const char* path);

}  // extern "C"
