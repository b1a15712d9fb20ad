#pragma once
// Notifications to a client's own window.

#include "pelx/scanrecords.h"

namespace pelx::scan {

// Posts until the post succeeds, handling the thread's messages between
// attempts; gives up when the window no longer exists. True when posted.
bool postUntilPosted(HWND window, UINT message, WPARAM code, LPARAM value);

// The client notifications of a scan, each only when the client's mask asks
// for it and a notify window is set.
bool maskWants(const ScanClientRecord& record, WPARAM code);
void notifyDone(const ScanClientRecord& record, LPARAM value);
void notifyNewPage(const ScanClientRecord& record, LPARAM value);
void notifyError(const ScanClientRecord& record, LONG status);

}  // namespace pelx::scan
