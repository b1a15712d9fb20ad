/*
 * Shows the message boxes of a copy and builds the number and text that go with them. A CopyBox is
 * looked up in row(), which yields string ids, buttons and the two parts that code() packs into
 * the box number. showCopyError() takes another path: it starts from a device status and puts its
 * own text together. Window, string module and device id are read from the shared start state when
 * a box is shown.
 */
#include "copyboxes.h"

#include <cstdio>
#include <optional>

#include "copyparameters.h"
#include "pelmsg03.h"
#include "pelvdi03.h"
#include "pelx/resmodule.h"
#include "startstate.h"

namespace pelx::start::copy {
namespace {

struct BoxRow {
    DWORD boxClass, number;
    UINT text, caption, buttons;
};

BoxRow row(CopyBox box) {
    switch (box) {
        case CopyBox::JobBusy:
            return {3, 200, 10751, 10752, MB_OK};
        case CopyBox::DeviceBusy:
            return {3, 201, 10753, 10752, MB_OK};
        case CopyBox::DeviceBusyRetry:
            return {3, 201, 10753, 10752, MB_RETRYCANCEL};
        case CopyBox::UIBusy:
            return {3, 204, 10760, 10752, MB_RETRYCANCEL};
        case CopyBox::OtherOwner:
            return {2, 202, 10754, 10755, MB_OKCANCEL};
    }
    return {3, 201, 10753, 10752, MB_OK};
}

constexpr DWORD kKind = 2;
constexpr const char* kSource = "\\product\\pelstart\\main";
constexpr std::size_t kTextLimit = 256;

// The parts are merged with OR, so the number must stay clear of the upper bits. Class 3 with
// number 200 (0xC8) gives 0xB00400C8.
DWORD code(DWORD boxClass, DWORD number) {
    return 0x80040000u | boxClass * 0x10000000u | number;
}

DWORD deviceId() {
    const StartState& s = startState();
    const LONG id = s.deviceClient ? vdiDevGetInfo(s.deviceClient, VDI_INFO_DEVICE_ID) : 0;
    return id > 0 ? static_cast<DWORD>(id) : 0;
}

}  // namespace

DWORD copyBoxCode(CopyBox box) {
    const BoxRow r = row(box);
    return code(r.boxClass, r.number);
}

int showCopyBox(CopyBox box) {
    const StartState& s = startState();
    const BoxRow r = row(box);
    return VantleMessageBox(s.window, copyBoxCode(box), deviceId(), kKind, s.resModule,
                            MAKEINTRESOURCE(r.text), MAKEINTRESOURCE(r.caption), r.buttons);
}

std::string copyErrorText(LONG status) {
    std::string text;
    if (const HINSTANCE m = startState().resModule)
        text = pelx::res::loadString(m, 10756).value_or("");
    if (text.empty())
        text = "The copy could not be made.";
    char device[kTextLimit] = {};
    vdiGetErrorString(status, device, sizeof device);
    char hex[16];
    // Cut to the low 16 bits, so a negative status prints at most four digits: -2 becomes
    // (0xFFFE).
    std::snprintf(hex, sizeof hex, "(0x%X)", static_cast<unsigned>(status) & 0xFFFFu);
    text += "\n\n";
    text += device;
    text += ' ';
    text += hex;
    // Room is kept for a space and the status: with the six characters of "(0x1F)", 249 characters
    // of text stay, and 249 + 1 + 6 makes 256.
    if (text.size() > kTextLimit)  // the hexadecimal status is what must stay
        text = text.substr(0, kTextLimit - std::string(hex).size() - 1) + ' ' + hex;
    return text;
}

bool showCopyError(LONG status, int line) {
    if (!showsErrorBox(status))
        return false;
    const StartState& s = startState();
    const std::string text = copyErrorText(status);
    VantleMessageBoxEx(s.window, code(3, 203), deviceId(), kKind, s.resModule, text.c_str(),
                       MAKEINTRESOURCE(10757), MB_OK, kSource, line);
    return true;
}

}  // namespace pelx::start::copy
