// Message request records and the calls into the message-box library.

#include "boxes.h"

#include "clientstate.h"
#include "library.h"
#include "pelx/config/prodconfig.h"
#include "pelx/win/winapi.h"

namespace pelx::scan {
namespace {
constexpr const char* kSource = "\\pelxsapi\\scanapi";
}

// Starts from a zeroed record, so slots not filled below stay 0. The same record serves message
// boxes and status dialogs.
VANTLEMSGREQUEST makeRequest(const BoxRequest& box) {
    VANTLEMSGREQUEST r{};
    r.cbSize = sizeof r;
    // A hidden owner is replaced by none.
    r.hwndOwner = box.owner && IsWindowVisible(box.owner) ? box.owner : 0;
    r.dwKind = box.kind;
    r.dwStyle = box.style;
    r.dwDeviceId = box.deviceId;
    r.hResModule = resourceModule();
    r.idButton1 = box.statusButtons ? text::ButtonCancel : 0;
    r.idButton2 = box.statusButtons ? text::ButtonHelp : 0;
    r.text = box.text;
    r.caption = box.caption;
    // Selects the slot for the detail text. Kind 2 is the only one that fills two, putting the
    // WhatHappened heading in front of the detail; kind 0 leaves all of them empty.
    switch (box.detailKind) {
        case 1:
            r.extra[0] = box.detail;
            break;
        case 2:
            r.extra[0] = text::WhatHappened;
            r.extra[1] = box.detail;
            break;
        case 3:
            r.extra[2] = box.detail;
            break;
        case 4:
            r.extra[3] = box.detail;
            break;
        default:
            break;
    }
    r.hwndNotify = box.notifyWindow;
    r.notifyMessage = box.notifyMessage;
    return r;
}

BOOL expandProductText(const char* text, char* out, int size) {
    if (!text || !out || size <= 0)
        return FALSE;
    // The text is copied first and then expanded in place, so the caller's string is not changed
    // and size limits both steps.
    copyField(out, static_cast<std::size_t>(size), text);
    ExpandMacros(out, size, INI_EXPAND, TableMacroResolver, nullptr);
    return TRUE;
}

DWORD textToken(const std::string& text) {
    return VantleMsgText(text.c_str());
}

std::string resourceString(DWORD id) {
    char buf[1024];
    // A missing string becomes an empty one, so callers that join texts need no check of their
    // own.
    if (LoadResString(resourceModule(), id, buf, sizeof buf) <= 0)
        return {};
    return buf;
}

int showBox(const BoxRequest& box, int line) {
    const VANTLEMSGREQUEST r = makeRequest(box);
    return VantleMessageBoxIndirectEx(&r, kSource, line);
}

HWND openStatusDialog(const BoxRequest& box, int line) {
    const VANTLEMSGREQUEST r = makeRequest(box);
    return VantleStatusDialogIndirectEx(&r, kSource, line);
}

void showScanError(ScanClientRecord& record, const BoxRequest& box, int line) {
    if (record.errorShown)
        return;
    // Set before the box opens, so an error raised while the box is up finds the flag set and
    // opens no second one. showBox does not touch the flag.
    record.errorShown = 1;
    showBox(box, line);
}

}  // namespace pelx::scan
