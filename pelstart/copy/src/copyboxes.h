#pragma once
// The copy job's message boxes, owned by the start window.

#include <string>

#include "pelx/wintypes.h"

namespace pelx::start::copy {

enum class CopyBox {
    JobBusy,          // a copy request while a copy runs
    DeviceBusy,       // the device refused: busy (OK)
    DeviceBusyRetry,  // the check: busy (Retry / Cancel)
    UIBusy,           // the check: a copy dialog is open elsewhere (Retry / Cancel)
    OtherOwner        // the check: another program holds the scanner (OK / Cancel)
};

// 0x80040000 | class << 28 | number.
DWORD copyBoxCode(CopyBox box);
int showCopyBox(CopyBox box);

// The device's text for a failure, with the status in hexadecimal, when the
// status is one the user is told about; `line` names the place for
// diagnostics. True when a box was shown.
bool showCopyError(LONG status, int line);
// The box's text: string 10756, a blank line, the device's text, "(0x%X)".
std::string copyErrorText(LONG status);

}  // namespace pelx::start::copy
