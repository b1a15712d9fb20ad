/*
 * Compile-time numbers through which menus, bars, dialogs and document templates name the same
 * command, window, string piece or answer; nothing here holds state.
 */
#pragma once
// The framework's own command, control and string numbers.

#include "pelx/wintypes.h"

constexpr UINT ID_FILE_NEW = 57600;
constexpr UINT ID_FILE_OPEN = 57601;
constexpr UINT ID_FILE_CLOSE = 57602;
constexpr UINT ID_FILE_SAVE = 57603;
constexpr UINT ID_FILE_SAVE_AS = 57604;
constexpr UINT ID_FILE_PRINT_SETUP = 57606;
constexpr UINT ID_FILE_PRINT = 57607;
constexpr UINT ID_FILE_PRINT_DIRECT = 57608;
constexpr UINT ID_FILE_PRINT_PREVIEW = 57609;
constexpr UINT ID_FILE_MRU_FILE1 = 57616;
// Ends a run of 16 consecutive commands, 57616 to 57631, so a recent-file list starting at the
// first has room for 16 entries.
constexpr UINT ID_FILE_MRU_LAST = 57631;
constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EDIT_CUT = 57635;
constexpr UINT ID_EDIT_PASTE = 57637;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_WINDOW_CASCADE = 57650;
constexpr UINT ID_WINDOW_TILE_HORZ = 57651;
constexpr UINT ID_VIEW_TOOLBAR = 59392;
constexpr UINT ID_VIEW_STATUS_BAR = 59393;
constexpr UINT ID_SEPARATOR = 0;
constexpr UINT ID_INDICATOR_CAPS = 59137;
constexpr UINT ID_INDICATOR_NUM = 59138;
constexpr UINT ID_INDICATOR_SCRL = 59139;

// Bar windows.
constexpr UINT AFX_IDW_TOOLBAR = 59392;
// Bar windows share their numbers with the view commands: 59392 is also ID_VIEW_TOOLBAR and 59393
// ID_VIEW_STATUS_BAR.
constexpr UINT AFX_IDW_STATUS_BAR = 59393;
constexpr UINT AFX_IDW_DIALOGBAR = 59395;
constexpr UINT AFX_IDW_PANE_FIRST = 59648;

// Document strings: the pieces of the template's string, "\n"-separated.
enum DocStringIndex {
    // Values are positions counted from zero, so an empty piece must keep its newline or every
    // later piece shifts down by one.
    windowTitle = 0,
    docName = 1,
    fileNewName = 2,
    filterName = 3,
    filterExt = 4,
    regFileTypeId = 5,
    regFileTypeName = 6
};

// Update hints of the framework itself.
constexpr LPARAM HINT_NONE = 0;

// Dialog answers.
constexpr int AFX_IDOK = 1;
constexpr int AFX_IDCANCEL = 2;
constexpr int AFX_IDYES = 6;
constexpr int AFX_IDNO = 7;
