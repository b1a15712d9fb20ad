#pragma once
// The keyboard-hook library. A caller registers a message number by name,
// installs a hook for a target window with it, sends the target WM_NULL and
// then the message, and uninstalls the hook. When the message reaches the
// hooked target, the target pastes from the clipboard (paste hook) or gets
// an Escape key press in its active window (escape hook).
//
// On X11 the target is an X window of another program: the messages go
// through SendHookMessage, the hook activates the target (the window
// manager's _NET_ACTIVE_WINDOW), waits a bounded time for the user to let go
// of Ctrl and sends Ctrl+V or Escape with XTest.

#include <chrono>
#include <functional>

#include "pelkey03_export.h"
#include "pelx/wintypes.h"

extern "C" {
PELKEY03_EXPORT BOOL InstallPasteHook(HWND target, UINT message);
PELKEY03_EXPORT void UninstallPasteHook();
PELKEY03_EXPORT BOOL InstallEscHook(HWND target, UINT message);
PELKEY03_EXPORT void UninstallEscHook();
// A message to a hooked window of another program: WM_NULL answers 1 while
// the window exists; a hook's message answers 1 when the hook acted, 0 when
// the window is gone, not hooked with this message or the keys could not be
// sent.
PELKEY03_EXPORT LRESULT SendHookMessage(HWND target, UINT message);
}

namespace pelkey {

// How long the hook waits at most for the Ctrl keys to be released before it
// sends its own keys.
inline constexpr std::chrono::milliseconds kCtrlReleaseLimit{2000};

struct WaitClock {
    std::function<std::chrono::milliseconds()> now;
    std::function<void(std::chrono::milliseconds)> sleep;
};

// Waits while ctrlDown() is true, at most `limit`. true when it was released.
PELKEY03_EXPORT bool WaitForCtrlRelease(const std::function<bool()>& ctrlDown,
                                        const WaitClock& clock,
                                        std::chrono::milliseconds limit = kCtrlReleaseLimit);

}  // namespace pelkey
