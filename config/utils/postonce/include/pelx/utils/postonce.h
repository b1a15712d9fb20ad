#pragma once
// Posting a message unless the same one already waits in the window's queue.

#include "pelx/win/winapi.h"

// Match flags: 0x10 looks at the queue; the low bits choose the halves of the
// parameters that must be equal for a queued message to count as this one.
constexpr UINT PMO_MATCH = 0x10;
constexpr UINT PMO_LPARAM_LOW = 0x11;
constexpr UINT PMO_LPARAM_HIGH = 0x12;
constexpr UINT PMO_WPARAM_LOW = 0x14;
constexpr UINT PMO_WPARAM_HIGH = 0x18;

constexpr int PMO_POSTED = 0;
constexpr int PMO_TIMEOUT = -1;
constexpr int PMO_NO_WINDOW = -2;

namespace pelx::utils {

// Whether a queued message counts as (message, wParam, lParam) under the flags.
bool sameQueuedMessage(const MSG& queued, UINT message, WPARAM wParam, LPARAM lParam, UINT flags);

}  // namespace pelx::utils

// 0 when posted or already queued, -1 when posting kept failing for
// `timeoutMs`, -2 when the window is gone. Every queued message of the window
// is looked at, but only in the calling thread's queue: for a window of
// another thread or program the message is posted. While posting fails, the window's messages are
// dispatched (when it is the caller's own) so its queue drains.
int PostMessageOnce(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs,
                    UINT matchFlags);
