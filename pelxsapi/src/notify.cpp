// Client notifications.

#include "notify.h"

#include <chrono>

#include "pelx/win/pump.h"
#include "pelx/win/winapi.h"

namespace pelx::scan {

bool postUntilPosted(HWND window, UINT message, WPARAM code, LPARAM value) {
    // Tested again on every round, since a message handled during the wait may destroy the window.
    while (IsWindow(window)) {
        if (PostMessage(window, message, code, value))
            return true;
        // A full queue empties while this thread handles its messages.
        win::pumpUntil([] { return false; }, std::chrono::milliseconds(10));
    }
    return false;
}

bool maskWants(const ScanClientRecord& record, WPARAM code) {
    // Only the low 16 bits of the mask count: a mask of 0x00010000 asks for nothing.
    return record.notifyWindow != 0 && (static_cast<WORD>(record.notifyMask) & code) != 0;
}

// On a full queue this handles messages before returning, so window procedures may run inside the
// call; the same holds for notifyNewPage().
void notifyDone(const ScanClientRecord& record, LPARAM value) {
    if (maskWants(record, SCN_NOTIFY_DONE))
        postUntilPosted(record.notifyWindow, record.notifyMessage, SCN_NOTIFY_DONE, value);
}

void notifyNewPage(const ScanClientRecord& record, LPARAM value) {
    if (maskWants(record, SCN_NOTIFY_NEW_PAGE))
        postUntilPosted(record.notifyWindow, record.notifyMessage, SCN_NOTIFY_NEW_PAGE, value);
}

void notifyError(const ScanClientRecord& record, LONG status) {
    // Posted once, without waiting: unlike the other two, this handles no messages, and a failed
    // post is not repeated.
    if (maskWants(record, SCN_NOTIFY_ERROR))
        PostMessage(record.notifyWindow, record.notifyMessage, SCN_NOTIFY_ERROR, status);
}

}  // namespace pelx::scan
