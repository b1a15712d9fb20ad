// The exports that show the device settings and scan-to-e-mail sheets.

#include "pelprp03sheets.h"
#include "pelx/afx/ids.h"
#include "pelx/device/devicepages.h"

namespace {

// No exception leaves an export: a sheet that cannot be shown counts as
// cancelled.
template <class Sheet>
LRESULT runSheet(DWORD client) {
    try {
        Sheet sheet(client, nullptr);
        return sheet.DoModal() == AFX_IDOK ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

}  // namespace

extern "C" {

LRESULT PROP_PLSettings(HWND /*owner*/, DWORD client) {
    return runSheet<pelx::device::CPLSettingsProp>(client);
}

LRESULT PROP_ScanEmailSettings(HWND /*owner*/, DWORD client) {
    return runSheet<pelx::device::CScanEmailProp>(client);
}

}  // extern "C"
