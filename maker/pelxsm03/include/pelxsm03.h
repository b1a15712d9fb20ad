#pragma once
// The system-monitor hook library. While installed for a window, the window
// is posted SYSMON_WINDOW_CREATED (wParam: the new top-level window, lParam:
// its process id, 0 when unknown) and SYSMON_WINDOW_DESTROYED (wParam: the
// window) for the desktop's top-level windows. Windows are X11 window ids;
// the events come from the calling thread's Qt event loop.

#include "pelx/wintypes.h"
#include "pelxsm03_export.h"

inline constexpr UINT SYSMON_WINDOW_CREATED = 1124;
inline constexpr UINT SYSMON_WINDOW_DESTROYED = 1125;

extern "C" {
// Non-zero when installed (there is a desktop to watch).
PELXSM03_EXPORT BOOL InstallSysMonHook(HWND listWindow);
PELXSM03_EXPORT void UninstallSysMonHook(HWND listWindow);
}
