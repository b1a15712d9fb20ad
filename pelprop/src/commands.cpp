// The exports that only hand a request on to the start window.

#include "pelprp03.h"
#include "startrequests.h"

namespace {

using namespace pelx::prop;

// Posts and does not wait: 1 means the request was queued, not that it was carried out. The result
// is 0 when the start window does not exist or the post fails.
LRESULT forward(UINT request, WPARAM wParam, LPARAM lParam) noexcept {
    try {
        HWND start = FindWindow(kStartClass, kStartTitle);
        if (!start)
            return 0;
        return PostMessage(start, request, wParam, lParam) ? 1 : 0;
    } catch (...) {
        return 0;  // nothing crosses the export
    }
}

}  // namespace

extern "C" {

// The caller's window travels as wParam and its reply message as lParam, as in the other three
// start requests; the two prompt requests below carry neither.
LRESULT PROP_StartFax(HWND window, UINT reply) {
    return forward(kFaxAdfRequest, window, reply);
}

LRESULT PROP_StartCopy(HWND window, UINT reply) {
    return forward(kCopyRequest, window, reply);
}

LRESULT PROP_StartScan(HWND window, UINT reply) {
    return forward(kScanRequest, window, reply);
}

LRESULT PROP_StartEmailScan(HWND window, UINT reply) {
    return forward(kEmailScanRequest, window, reply);
}

LRESULT PROP_CloseAutoPrompt() {
    return forward(kClosePromptRequest, 0, 0);
}

LRESULT PROP_MinimizeAutoPrompt() {
    return forward(kMinimizePromptRequest, 0, 0);
}

}  // extern "C"
