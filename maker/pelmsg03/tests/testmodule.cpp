/*
 * Builds one fixed error-box request whose texts are string numbers to look up in the caller's
 * module, with the caller's window to notify.
 */
#include "testmodule.h"

namespace pelx::msg::testing {

VANTLEMSGREQUEST uploadErrorRequest(HINSTANCE module, HWND notify) {
    VANTLEMSGREQUEST r{};
    r.cbSize = sizeof r;
    r.dwKind = VMSG_KIND_ERROR;
    r.dwStyle = 0xB1022760;
    r.hResModule = module;
    r.text = 8758;
    r.caption = 8762;
    r.extra[0] = 8775;
    r.extra[1] = 8769;
    r.hwndNotify = notify;
    r.notifyMessage = 0x40E;
    return r;
}

}  // namespace pelx::msg::testing
