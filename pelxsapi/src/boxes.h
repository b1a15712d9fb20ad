#pragma once
// The library's message boxes and status dialogs, through the message-box
// library with the 76-byte request record and the source name
// "\pelxsapi\scanapi".

#include <string>

#include "pelmsg03.h"
#include "pelx/resid/pelsci03.h"
#include "pelx/scanrecords.h"

namespace pelx::scan {

// String numbers of the resource module, by the names its table gives them.
namespace text = pelx::resid::pelsci03;

struct BoxRequest {
    HWND owner = 0;  // shown only when visible
    DWORD kind = 0;  // icon kind (offset 8)
    DWORD style = 0;
    DWORD deviceId = 0;
    DWORD text = 0;  // string number or text token (textToken)
    DWORD caption = 0;
    bool statusButtons = false;  // 4107 and 4108
    int detailKind = 0;          // 1..4: where `detail` goes
    DWORD detail = 0;
    HWND notifyWindow = 0;
    UINT notifyMessage = 0;
};

// The request record exactly as the library fills it.
VANTLEMSGREQUEST makeRequest(const BoxRequest& box);

// Expands "$Name$" macros of the product's global strings in box texts
// (captions such as "$ProdFullName$ Scan"); set for the message-box library.
BOOL expandProductText(const char* text, char* out, int size);

// A token for a text of the library's own (not a string number).
DWORD textToken(const std::string& text);
// A string of the resource module, empty when missing.
std::string resourceString(DWORD id);

// A box; the answer (2 is Cancel).
int showBox(const BoxRequest& box, int line);
HWND openStatusDialog(const BoxRequest& box, int line);

// An error box of a scan: shown only when the scan has shown none yet, and
// then counted, so that one scan reports at most one error.
void showScanError(ScanClientRecord& record, const BoxRequest& box, int line);

}  // namespace pelx::scan
