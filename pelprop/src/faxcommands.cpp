// The exports that open the fax settings sheets.

#include "pelmsg03.h"
#include "pelprp03.h"
#include "pelx/fax/faxsheets.h"

namespace {

// Runs the sheet modally; 1 when it ended with OK (its settings are then
// written). The owner may be a window of another program, which no widget
// of ours can have as parent: the sheet is a window of its own.
template <class Sheet>
LRESULT runSheet(HWND /*owner*/, DWORD client) noexcept {
    try {
        Sheet sheet(client, nullptr);
        return sheet.DoModal() == IDOK ? 1 : 0;
    } catch (...) {
        return 0;  // nothing crosses the export
    }
}

}  // namespace

extern "C" {

LRESULT PROP_SendFaxSettings(HWND owner, DWORD client) {
    return runSheet<pelx::fax::CSendFaxProp>(owner, client);
}

LRESULT PROP_ReceiveFaxSettings(HWND owner, DWORD client) {
    return runSheet<pelx::fax::CReceiveFaxProp>(owner, client);
}

}  // extern "C"
