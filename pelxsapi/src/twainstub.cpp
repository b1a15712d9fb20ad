// The TWAIN window class (default processing until the data source comes).

#include "twainstub.h"

#include "pelx/win/winapi.h"

namespace pelx::scan {
namespace {

LRESULT twainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

void registerTwainWindowClass(HINSTANCE module) {
    WNDCLASS wc{};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = twainWndProc;
    wc.cbWndExtra = 4;
    wc.hInstance = module;
    wc.hCursor = 32512;
    wc.lpszClassName = kTwainWindowClass;
    RegisterClass(&wc);
}

void unregisterTwainWindowClass(HINSTANCE module) {
    UnregisterClass(kTwainWindowClass, module);
}

void fillTwainIdentity(HINSTANCE /*resourceModule*/) {}

}  // namespace pelx::scan
