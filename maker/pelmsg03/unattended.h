#pragma once
// Boxes nobody could see. Without the application object, off its thread, or
// on a Qt platform that draws nowhere (offscreen, minimal), a box is answered
// without asking and its text goes to standard error, so that no program
// waits on a window nobody sees.

#include <optional>
#include <string>

#include "boxdescription.h"

namespace pelx::msg {

// Whether a dialog can be shown to someone here. PELX_MSGBOX_SHOW_OFFSCREEN=1
// lets tests of the dialogs themselves show them on the offscreen platform.
bool canShowWindows();

// The line standard error gets: "caption: text", with the answer given.
std::string unshownLine(const BoxDescription& spec, std::optional<int> answer);
void tellUnshown(const BoxDescription& spec, std::optional<int> answer);

}  // namespace pelx::msg
