/*
 * Gives tests windows whose procedure is a std::function. makeWindow registers a class at its
 * first use and hands the handler's address to the shared procedure, which stores it at
 * WM_NCCREATE and calls it from then on. Only the address is kept, so a Handler must outlive its
 * window.
 */
#include "wintest.h"

namespace pelx::win::testing {

namespace {
LRESULT forwardingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* handler = reinterpret_cast<Handler*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        // The creation parameter of these windows is a pair: handler, user parameter.
        auto** pair = static_cast<void**>(cs->lpCreateParams);
        handler = static_cast<Handler*>(pair[0]);
        SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(handler));
        // Puts the caller's own parameter back, so the handler finds it in lpCreateParams as with
        // a direct creation.
        cs->lpCreateParams = pair[1];
    }
    // Without a handler, or with an empty one, the window just behaves by default.
    if (handler && *handler)
        return (*handler)(hwnd, message, wParam, lParam);
    return DefWindowProc(hwnd, message, wParam, lParam);
}
}  // namespace

HWND makeWindow(const char* className, const char* title, Handler* handler, DWORD style,
                HWND parent, void* param) {
    WNDCLASS existing;
    if (!GetClassInfo(0, className, &existing)) {
        WNDCLASS wc{};
        wc.lpfnWndProc = forwardingProc;
        wc.cbWndExtra = 8;
        wc.lpszClassName = className;
        RegisterClass(&wc);
    }
    // A local array is enough, because it is read only during WM_NCCREATE, before CreateWindowEx
    // returns.
    void* pair[2] = {handler, param};
    return CreateWindowEx(0, className, title, style, 0, 0, 100, 100, parent, 0, 0, pair);
}

}  // namespace pelx::win::testing
