#pragma once
// The property library's message boxes: codes, texts, and the read-error box.

#include <string>

#include "pelx/resid/pelprp03.h"
#include "pelx/resmodule.h"
#include "pelx/wintypes.h"

namespace pelx::sheets {

// Strings of the read-error box.
constexpr UINT IDS_READ_ERROR_CAPTION = pelx::resid::pelprp03::ReadErrorCaption;
constexpr UINT IDS_READ_ERROR_TEXT = pelx::resid::pelprp03::ReadErrorText;  // "%s": the setting
constexpr UINT IDS_READ_ERROR_HINT = pelx::resid::pelprp03::ReadErrorHint;

// The library's resource module (strings, pictures); 0 until set.
void setResourceModule(HINSTANCE module);
HINSTANCE resourceModule();
// String `id` of the module, or `fallback` when it has none.
std::string loadText(UINT id, const std::string& fallback = {});

// 0x80080000 | class × 0x10000000 | number.
constexpr DWORD messageCode(DWORD boxClass, DWORD number) {
    return 0x80080000u | (boxClass * 0x10000000u) | (number & 0xFFFFu);
}
constexpr DWORD readErrorCode(LONG status) {
    return messageCode(3, static_cast<DWORD>(status) & 0xFFFFu);
}

// The text of the read-error box for the setting named by string `nameId`.
std::string readErrorText(UINT nameId);
// Retry (true) or Cancel.
bool showReadErrorBox(HWND owner, DWORD deviceId, LONG status, UINT nameId);

// A box of the library with texts by string number.
int showSheetBox(HWND owner, DWORD deviceId, DWORD boxClass, DWORD number, UINT textId,
                 UINT captionId, UINT buttons);
// The same with a text already formatted.
int showSheetBoxText(HWND owner, DWORD deviceId, DWORD boxClass, DWORD number,
                     const std::string& text, UINT captionId, UINT buttons);

}  // namespace pelx::sheets
