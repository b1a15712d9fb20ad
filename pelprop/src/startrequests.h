#pragma once
// The start window's name and the numbers of the requests this library
// forwards to it (the start program's protocol; its tests check they agree).

#include "pelx/win/messages.h"

namespace pelx::prop {

inline constexpr const char* kStartClass = "PELStartClass";
inline constexpr const char* kStartTitle = "PELStartWindow";

inline constexpr UINT kFaxAdfRequest = WM_USER + 2000;          // 3024
inline constexpr UINT kCopyRequest = WM_USER + 2002;            // 3026
inline constexpr UINT kScanRequest = WM_USER + 2004;            // 3028
inline constexpr UINT kClosePromptRequest = WM_USER + 2007;     // 3031
inline constexpr UINT kMinimizePromptRequest = WM_USER + 2008;  // 3032
inline constexpr UINT kEmailScanRequest = WM_USER + 2012;       // 3036

}  // namespace pelx::prop
