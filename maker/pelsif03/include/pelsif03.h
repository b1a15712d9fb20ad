#pragma once
// Scan user-interface library: the scan option dialog and the two TWAIN
// dialogs that the scan library shows on behalf of its clients, and the
// copy options dialog of the start program.
//
// The modeless dialogs are windows of the message layer (their HWND is what
// the Display calls return). When the user closes one, it hides itself and
// posts the caller's message to the caller's scan window:
//     wParam  SIF_RESULT_OK (1) or SIF_RESULT_CANCEL (2)
//     lParam  a result handle, read once with GetScanParams (scan dialog) or
//             GetTwainUIParams (modeless TWAIN dialog)
// The dialog stays a (hidden) window until its owner destroys it with
// DestroyWindow(dialog), which closes it quietly (no further message), or until
// its owner window is destroyed. WM_CLOSE and WM_COMMAND IDOK / IDCANCEL sent
// or posted to the dialog window act as the user's Cancel and OK.
//
// Texts. The dialogs show the numbered strings of the module given to
// SifSetResourceModule (numbers SIF_IDS_FIRST..SIF_IDS_LAST) and built-in
// English texts for those it does not hold.
//
// All calls are made on the thread that runs the Qt application (a
// QApplication must exist); none of them throws.

#include <cstdint>

#include "pelx/resmodule.h"
#include "pelx/win/winapi.h"
#include "pelx/wintypes.h"

// The dialog's initial values and its result: twelve 32-bit integers.
struct ScanUISettings {
    int32_t nOcrScan;      // nonzero: scan for text recognition (0 on entry)
    int32_t nContrast;     // 0..4
    int32_t nColor;        // 0 black and white, 1 grey, 2 colour
    int32_t nResolution;   // 0..6: 75, 100, 150, 200, 300, 600, 1200 dpi
    int32_t nMode;         // 0..2 preset modes, 3 custom (0 on entry)
    int32_t nCompression;  // 0 high, 1 medium, 2 low; -1 on entry: none (kept)
    int32_t nNoEnlgDYK;    // 1: the hint about enlarged resolutions is off
    int32_t nNoOcrDYK;     // 1: the text-recognition hint is off
    int32_t nNo300DYK;     // 1: the 300 dpi hint is off
    int32_t nNo600DYK;     // 1: the 600 dpi hint is off
    int32_t nNo1200DYK;    // 1: the 1200 dpi hint is off
    int32_t nCrop;         // 0 crop and straighten, 1 crop only, 2 neither
};
static_assert(sizeof(ScanUISettings) == 48, "twelve int32, passed between libraries");

// The copy dialog's values. On entry nCopies and nExtra hold the device's
// defaults; the other fields are outputs only.
struct CopyOptions {
    int32_t nContrast;  // 0..4, lighter to darker
    int32_t nSize;      // reduce / enlarge in percent, 50..200
    int32_t nCopies;    // 1..99
    int32_t nQuality;   // 0 text, 1 text and photo, 2 photo
    int32_t nLayout;    // 0 one page per sheet, 1 two, 2 four
    int32_t nPaper;     // 0..6: letter, legal, A4, A5, B5, executive, statement
    int32_t nExtra;     // the device's value, handed back unchanged
};
static_assert(sizeof(CopyOptions) == 28, "seven int32, passed between libraries");

constexpr WPARAM SIF_RESULT_OK = 1;
constexpr WPARAM SIF_RESULT_CANCEL = 2;

// Results of GetScanParams / GetTwainUIParams.
constexpr int SIF_OK = 0;
constexpr int SIF_ERR_HANDLE = -1;     // unknown, already read, or of the other dialog
constexpr int SIF_ERR_ARGUMENT = -12;  // no settings record given

// Results of DisplayModalTwainUI.
constexpr int SIF_MODAL_OK = 1;
constexpr int SIF_MODAL_CANCEL = 2;
constexpr int SIF_MODAL_FAILED = -1;

// Results of DisplayCopyUI.
constexpr int SIF_COPY_OK = 1;
constexpr int SIF_COPY_CANCEL = 2;
constexpr int SIF_COPY_FAILED = -1;

// String numbers of the dialogs' texts in the resource module.
constexpr UINT SIF_IDS_FIRST = 8800;
constexpr UINT SIF_IDS_LAST = 8859;

extern "C" {

// The modeless scan dialog, owned by `owner` (0 for none). It tells
// `scanWindow` with `message` how it ended. `ocrAvailable` offers "Scan for
// text recognition"; `native600` says the device reads 600 dpi itself (else
// 600 and 1200 dpi are enlarged). Returns the dialog's window, 0 when
// `scanWindow` is not a window, `initial` is null or no dialog can be shown.
HWND DisplayModelessScanUI(HWND owner, HWND scanWindow, UINT message, const ScanUISettings* initial,
                           BOOL ocrAvailable, BOOL native600, DWORD deviceId);

// The modeless TWAIN dialog: as above, without text recognition and without
// the text-recognition and 300 dpi hints.
HWND DisplayModelessTwainUI(HWND parent, HWND scanWindow, UINT message,
                            const ScanUISettings* initial, BOOL native600, DWORD deviceId);

// The modal TWAIN dialog. SIF_MODAL_OK fills `settings` with the user's
// choice; SIF_MODAL_CANCEL leaves it alone; SIF_MODAL_FAILED for a null
// record or when no dialog can be shown.
int DisplayModalTwainUI(HWND parent, ScanUISettings* settings, BOOL native600, DWORD deviceId);

// The modal copy options dialog. SIF_COPY_OK fills `options` with the
// user's choice (values out of range on entry start at their defaults);
// SIF_COPY_CANCEL leaves it alone; SIF_COPY_FAILED for a null record or when
// no dialog can be shown.
int DisplayCopyUI(HWND owner, CopyOptions* options, DWORD deviceId);

// Reads the result that came with the dialog's message (its lParam) and
// forgets it: a second read of the same handle fails with SIF_ERR_HANDLE.
int GetScanParams(LPARAM result, ScanUISettings* settings);
int GetTwainUIParams(LPARAM result, ScanUISettings* settings);

// Offers a message from the caller's own message loop to the dialog `dialog`
// (a window from the Display calls). Keyboard messages for the dialog
// (WM_KEYDOWN / WM_KEYUP / WM_SYSKEYDOWN / WM_SYSKEYUP with a virtual-key code
// in wParam, WM_CHAR) work its controls as the keys would: Tab, arrows,
// Space, Enter for OK, Escape for Cancel. Other messages for the dialog are
// dispatched to it. Returns TRUE when the message was for the dialog (the
// caller then neither translates nor dispatches it), FALSE otherwise, also for
// a window that is not one of these dialogs.
BOOL SifIsDialogMessage(HWND dialog, const MSG* msg);

// The resource module whose strings the dialogs show (0: built-in texts).
// The module must stay loaded while a dialog is open or until replaced.
void SifSetResourceModule(HINSTANCE module);

}  // extern "C"
