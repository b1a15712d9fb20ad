/*
 * Looks up the numbers and text resources of a box in one table, shows it through
 * VantleMessageBox, and posts replies to requesters after checking the message and the window.
 */
#include "startboxes.h"

#include "configaccess.h"
#include "pelmsg03.h"
#include "pelx/win/winapi.h"
#include "startstate.h"

namespace pelx::start {
namespace {

struct BoxRow {
    DWORD kind, boxClass, number;
    UINT text, caption;
};

BoxRow row(StartBox box) {
    switch (box) {
        case StartBox::FaxBusy:
            return {2, 3, 100, 10761, 10762};
        case StartBox::ScanBusy:
            return {8, 3, 300, 10758, 10759};
        case StartBox::NoPort:
            return {8, 3, 301, 10803, 10759};
        case StartBox::ViewerTimeout:
            return {8, 3, 302, 10803, 10759};
        case StartBox::ViewerNotStarted:
            return {8, 3, 303, 10804, 10759};
    }
    // Reached only by a value outside the enumerators.
    return {8, 3, 0, 10803, 10759};
}

}  // namespace

DWORD startBoxCode(StartBox box) {
    const BoxRow r = row(box);
    // ScanBusy has class 3 and number 300, 0x12C, which gives 0x80040000 | 0x30000000 | 0x12C =
    // 0xB004012C.
    return 0x80040000u | r.boxClass * 0x10000000u | r.number;
}

int showStartBox(StartBox box) {
    const StartState& s = startState();
    const BoxRow r = row(box);
    // Before the device client is registered, or after clean-up, the device number is 0.
    const LONG device = s.deviceClient ? vdiDevGetInfo(s.deviceClient, VDI_INFO_DEVICE_ID) : 0;
    return VantleMessageBox(s.window, startBoxCode(box), static_cast<DWORD>(device), r.kind,
                            s.resModule, MAKEINTRESOURCE(r.text), MAKEINTRESOURCE(r.caption),
                            MB_OK);
}

int showNoEmailBox() {
    return VantleMessageBox(0, 0x900A0000u, defaultDeviceId(), 9, startState().resModule,
                            MAKEINTRESOURCE(10821), "$ProdFullName$", MB_OK);
}

bool isReplyMessage(UINT message) {
    // With WM_USER at 1024, the accepted range is 1024 to 65535.
    return message >= WM_USER && message <= 0xFFFF;
}

void postReply(HWND requester, UINT message, WPARAM word, LPARAM value) {
    if (requester && isReplyMessage(message) && IsWindow(requester))
        PostMessage(requester, message, word, value);
}

}  // namespace pelx::start
