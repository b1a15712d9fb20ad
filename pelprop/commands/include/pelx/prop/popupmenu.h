#pragma once
// A menu resource shown as a pop-up menu at the pointer; the chosen command.
//
// Scripted mode (tests, automation): when PELX_POPUP_MENU_SCRIPT names a
// file, no menu opens; its first line is the command chosen (0: dismissed)
// and the menu's items are written, one a line, to the file's path with
// ".transcript" added.

#include <memory>

#include "pelx/resmodule.h"

class QMenu;
class QWidget;

namespace pelx::prop {

// The Qt menu of a resource menu's first pop-up (each action's data is its
// command number).
std::unique_ptr<QMenu> buildPopupMenu(const pelx::res::Menu& menu, QWidget* parent = nullptr);

// Shows the first pop-up of menu `id` of `module` and answers the chosen
// command, 0 when dismissed or when there is no such menu.
UINT trackPopupMenu(HINSTANCE module, UINT id, const pelx::res::Menu* expanded = nullptr);

}  // namespace pelx::prop
