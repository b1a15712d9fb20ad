// The hidden "TwainAPIWnd" window of each TWAIN client.

#include "../../src/library.h"
#include "../../src/twainstub.h"
#include "datasource.h"
#include "pelx/win/winapi.h"

namespace pelx::twain {
namespace {

// Gives each TWAIN client a hidden window whose messages become calls on that client. The class
// has to be registered before createTwainWindow can succeed. The client handle travels through the
// creation parameter, is stored with the window by WM_CREATE, and is read back for the two TWAIN
// messages, so one procedure serves every client without a lookup table.
LRESULT twainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
            SetWindowLong(hwnd, 0,
                          static_cast<LONG>(reinterpret_cast<uintptr_t>(cs->lpCreateParams)));
            SetWindowText(hwnd, "Twain Hidden Window");
            return 0;
        }
        case WM_TWAINUI_CLOSED:
            onUiClosed(static_cast<HTWAINCLIENT>(GetWindowLong(hwnd, 0)), wParam);
            return 0;
        case WM_TWAIN_SCAN_NOTIFY:
            onScanNotify(static_cast<HTWAINCLIENT>(GetWindowLong(hwnd, 0)), wParam, lParam);
            return 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace

HWND createTwainWindow(HTWAINCLIENT client) {
    // The handle itself is carried in the pointer-sized parameter, not an address, so no storage
    // has to outlive this call.
    return CreateWindow(scan::kTwainWindowClass, "", WS_POPUP, 0, 0, CW_USEDEFAULT, CW_USEDEFAULT,
                        0, 0, scan::moduleHandle(),
                        reinterpret_cast<void*>(static_cast<uintptr_t>(client)));
}

}  // namespace pelx::twain

namespace pelx::scan {

void registerTwainWindowClass(HINSTANCE module) {
    WNDCLASS wc{};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = twain::twainWndProc;
    // Room for the one LONG that WM_CREATE writes at offset 0; without it the window could not
    // keep its client handle.
    wc.cbWndExtra = 4;
    wc.hInstance = module;
    wc.hCursor = 32512;
    wc.lpszClassName = kTwainWindowClass;
    RegisterClass(&wc);
}

void unregisterTwainWindowClass(HINSTANCE module) {
    UnregisterClass(kTwainWindowClass, module);
}

// The identity is made on its first use, once the library is attached.
void fillTwainIdentity(HINSTANCE /*resourceModule*/) {}

}  // namespace pelx::scan
