#pragma once
// CopyDialog: the copy options dialog procedure the start program exports
// (also under its decorated name "_CopyDialog@16"). It is created with a
// CopyDialogRecord in the long parameter of WM_INITDIALOG and fills it on OK.
//
// Its controls have no windows of their own here: a host (or a test) reports
// what the user did with the usual messages, the long parameter carrying the
// control's new value where Windows would leave it in the control:
//   WM_COMMAND  LOWORD id, HIWORD BN_CLICKED / EN_CHANGE / EN_KILLFOCUS /
//               CBN_SELCHANGE (long: the item chosen)
//   WM_HSCROLL  word: the slider's position, long: the slider's id
//   WM_HELP     long: a HELPREQUEST (pelx/utils/helplink.h) for a control;
//               the Help button (9) opens the dialog's own topic
// and reads the controls with copyDialogForm().

#include "copydialogform.h"
#include "pelx/win/winapi.h"

extern "C" LRESULT CopyDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

namespace pelx::start::copy {

inline constexpr WORD kBnClicked = 0;
inline constexpr WORD kCbnSelChange = 1;
inline constexpr WORD kEnKillFocus = 0x0200;
inline constexpr WORD kEnChange = 0x0300;

// The controls of an open copy dialog, null otherwise.
CopyDialogForm* copyDialogForm(HWND dialog);
// How it ended: 1 OK, 2 Cancel; 0 while open or for an unknown window.
int copyDialogEnd(HWND dialog);

}  // namespace pelx::start::copy
