/*
 * Loads texts from the resource module and shows the sheets' message boxes through
 * VantleMessageBox(). setResourceModule() has to run first, since until then loadText() returns
 * its fallbacks. The read-error box puts its text together here, while the general boxes pass on a
 * resource number or a ready text.
 */
#include "pelx/sheets/sheetboxes.h"

#include <array>
#include <cstdio>

#include "pelmsg03.h"

namespace pelx::sheets {
namespace {

HINSTANCE gModule = 0;
constexpr DWORD kBoxKind = 3;

// Replaces the first "%s" of `format` (a resource text, never a printf
// format: other "%" signs stay as they are).
std::string formatOne(const std::string& format, const std::string& arg) {
    const auto at = format.find("%s");
    // A text without the marker still gets its argument, added after a space at the end.
    if (at == std::string::npos)
        return format + " " + arg;
    return format.substr(0, at) + arg + format.substr(at + 2);
}

}  // namespace

void setResourceModule(HINSTANCE module) {
    gModule = module;
}

HINSTANCE resourceModule() {
    return gModule;
}

std::string loadText(UINT id, const std::string& fallback) {
    std::array<char, 1024> buf{};
    // An id of 0 goes straight to the fallback, so a binding with no error text of its own can
    // pass its id unchecked.
    if (gModule && id && LoadResString(gModule, id, buf.data(), static_cast<int>(buf.size())) > 0)
        return buf.data();
    return fallback;
}

std::string readErrorText(UINT nameId) {
    const std::string name = loadText(nameId, "this setting");
    // With both fallbacks in use this reads "The device could not give this setting."
    const std::string text =
        formatOne(loadText(IDS_READ_ERROR_TEXT, "The device could not give %s."), name);
    const std::string hint = loadText(IDS_READ_ERROR_HINT, "");
    return hint.empty() ? text : text + "\n\n" + hint;
}

// True means that the user chose Retry, which makes PageModel::readAll() read the value again.
bool showReadErrorBox(HWND owner, DWORD deviceId, LONG status, UINT nameId) {
    const std::string text = readErrorText(nameId);
    const std::string caption = loadText(IDS_READ_ERROR_CAPTION, "Device Settings");
    return VantleMessageBox(owner, readErrorCode(status), deviceId, kBoxKind, gModule, text.c_str(),
                            caption.c_str(), MB_RETRYCANCEL) == IDRETRY;
}

int showSheetBox(HWND owner, DWORD deviceId, DWORD boxClass, DWORD number, UINT textId,
                 UINT captionId, UINT buttons) {
    return VantleMessageBox(owner, messageCode(boxClass, number), deviceId, kBoxKind, gModule,
                            MAKEINTRESOURCE(textId), MAKEINTRESOURCE(captionId), buttons);
}

int showSheetBoxText(HWND owner, DWORD deviceId, DWORD boxClass, DWORD number,
                     const std::string& text, UINT captionId, UINT buttons) {
    return VantleMessageBox(owner, messageCode(boxClass, number), deviceId, kBoxKind, gModule,
                            text.c_str(), MAKEINTRESOURCE(captionId), buttons);
}

}  // namespace pelx::sheets
