#pragma once
// The hidden window whose timer drives a session on the thread that started it.

#include <memory>

#include "pelx/wintypes.h"

namespace pelx::vdi {

class Session;

// A window of the calling thread whose WM_TIMER ticks the session. 0 on failure.
HWND createTimerWindow(const std::shared_ptr<Session>& session, unsigned intervalMs);
// Kills its timer and destroys it (from another thread: asks its own thread to).
void destroyTimerWindow(HWND window);

}  // namespace pelx::vdi
