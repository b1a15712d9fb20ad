#pragma once
// The desktop side of docking: on X11 a docked bar is an EWMH dock window
// whose _NET_WM_STRUT_PARTIAL reserves its strip of the screen; elsewhere
// (Wayland, offscreen) there is no such thing and the prompt floats.

#include <QRect>

#include "geometry.h"

class QWidget;

namespace pelx::autoprompt {

// True when docking is possible; under Wayland says so once in the log.
bool canDock();

// Marks the window (before it is mapped) as a dock or a normal window.
void setDockWindowType(QWidget* window, bool dock);
// Reserves `strip` (logical coordinates) on the edge; kEdgeFloat clears it.
void setStrut(QWidget* window, Edge edge, QRect strip);

// The desktop's work area in logical coordinates (the screen's available
// geometry).
QRect workArea(QWidget* window);

}  // namespace pelx::autoprompt
