#pragma once
// The library's life in a process, its client list and the pages a scan
// wrote, for hosts, tools and tests.

#include <string>
#include <vector>

#include "pelx/scanformats.h"

namespace pelx::scan {

// Ends the library's use in this process as unloading does: the clients this
// process still has are unregistered, the lists freed, the shared area
// released. The next call of an export starts again under the environment
// (data root, session) in effect then.
PELSCI_CXX_API void detachLibrary();

// Whether the library can be used in this process (initialising it on the
// first call): false when the product's data directory is not known.
PELSCI_CXX_API bool libraryUsable();

// The scan client list of this process.
struct ClientListInfo {
    int count = 0;
    int capacity = 0;
    int entrySize = 0;
    std::string name;
    std::vector<DWORD> clients;
    std::vector<std::string> clientNames;
};
PELSCI_CXX_API ClientListInfo scanClientListInfo();

// The page files the client's current scan wrote and kept, in order (known in
// the process that ran the scan).
PELSCI_CXX_API std::vector<std::string> scannedPageFiles(HSCANCLIENT client);

// The device's status that ended the client's current scan without a page:
// the end-of-upload status of a failed or cancelled page (VDI_E_NO_PAPER,
// VDI_E_OFFLINE ...), or VDI_E_BUSY when the start gave up on a busy device.
// 0 while the scan has not failed.
PELSCI_CXX_API LONG scanFailure(HSCANCLIENT client);

// Ends the waits of a starting scan (the busy countdown) as the user's button
// would: ScnStartImageAcquire returns soon after. For a caller's time limit.
PELSCI_CXX_API void stopWaiting(HSCANCLIENT client);

// ScnDoOcr with a choice: whether the finished document is opened on the
// desktop, and its path.
PELSCI_CXX_API SHORT doOcr(HSCANCLIENT client, HWND owner, bool openResult,
                           std::string* outputPath);

}  // namespace pelx::scan
