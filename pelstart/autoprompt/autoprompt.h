#pragma once
// Creating the start program's auto-prompt. The start window calls these
// (through its hooks) and talks to the window by its messages afterwards.

#include "pelx/resmodule.h"
#include "pelx/win/winapi.h"

namespace pelx::autoprompt {

// Reads the skin from `section` of the product ini, creates the prompt,
// connects it to the device (client "AUTOPROM", "UITrigger" trapped) and,
// when `onDemand`, shows it. The prompt's window, or 0 when the skin cannot
// be read or the device client cannot be registered.
HWND createAutoPrompt(HINSTANCE instance, HINSTANCE resModule, const char* productIni,
                      const char* section, bool onDemand, void (*closed)(HWND prompt));

// The show step, for a prompt called up on demand.
void showAutoPrompt(HWND prompt);

}  // namespace pelx::autoprompt
