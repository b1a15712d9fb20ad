/*
 * Shows the box that composeErrorBox builds, with strings from the given module; false means that
 * no box was due.
 */
#include "pelmsg03.h"
#include "pelx/viewer/errorreport.h"

namespace pelx::viewer {

bool reportImagingError(HWND owner, int32_t code, int32_t context, HINSTANCE module, DWORD deviceId,
                        int line) {
    const auto box = composeErrorBox(code, context, [module](uint32_t id) {
        // A string that cannot be loaded leaves its part of the text empty.
        return pelx::res::loadString(module, id).value_or(std::string());
    });
    if (!box)
        return false;
    VantleMessageBoxEx(owner, box->flags, deviceId, 0, module, box->text.c_str(),
                       MAKEINTRESOURCE(box->caption), MB_OK, kErrorSource, line);
    return true;
}

}  // namespace pelx::viewer
