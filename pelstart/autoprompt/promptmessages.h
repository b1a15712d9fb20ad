#pragma once
// The auto-prompt's own messages, timer and names.

#include "pelx/win/winapi.h"

namespace pelx::autoprompt {

inline constexpr const char* kClassName = "PELAutoClass";
inline constexpr const char* kDeviceClientName = "AUTOPROM";

inline constexpr UINT APM_APPBAR_NOTIFY = 3024;
inline constexpr UINT APM_RUN_HOTSPOT = 3025;
inline constexpr UINT APM_DESTROY = 3026;
inline constexpr UINT APM_MOUSE_LEFT = 3027;
inline constexpr UINT APM_UITRIGGER_EVENT = 3028;
inline constexpr UINT APM_COMMAND_DONE = 3029;
inline constexpr UINT APM_SET_ON_DEMAND = 3031;

inline constexpr uintptr_t kMouseTimer = 100;
inline constexpr UINT kMouseTimerMs = 500;

// Resource numbers of the resource module.
inline constexpr UINT kWindowTextId = 10820;
inline constexpr UINT kIconId = 4920;

}  // namespace pelx::autoprompt
