#pragma once
// The modeless dialogs that are open now, by their window.

#include "pelx/wintypes.h"

class QWidget;

namespace pelx::sif {

// The dialog widget behind a window from the Display calls; null when that
// window is not an open dialog. GUI thread only.
QWidget* openDialog(HWND hwnd);

}  // namespace pelx::sif
