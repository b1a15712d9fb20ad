#pragma once
// The hidden start window: class "PELStartClass", title "PELStartWindow".

#include "pelx/resmodule.h"
#include "pelx/win/winapi.h"

extern "C" LRESULT START_WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

namespace pelx::start {

// Registers the class (icon 4920 of the resource module) and creates the
// window, which initialises itself from a posted SWM_INIT. 0 on failure.
HWND createStartWindow(HINSTANCE instance, HINSTANCE resModule, bool showOnDemand);
// Removes the class again (tests).
void unregisterStartClass(HINSTANCE instance);

// Auto-prompt control.
void createAutoPrompt(bool onDemand);
void destroyAutoPrompt();

}  // namespace pelx::start
