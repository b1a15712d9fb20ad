#pragma once
// The page view's copy-to command: the current page handed to another
// program through the copy-to dialog.

#include <memory>

class CCmdTarget;
class CViewrView;

inline constexpr unsigned ID_VIEW_COPYTO = 36314;

// The command table for one page view (a ViewCommandFactory).
std::unique_ptr<CCmdTarget> MakeCopyToCommands(CViewrView& view);
// Registers it with the page view's extra command tables.
void RegisterCopyToCommands();
