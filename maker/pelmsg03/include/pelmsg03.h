#pragma once
// Message boxes, status dialogs and "did you know" hints of the product.
//
// Texts. Every text argument is either a string number of the caller's
// resource module or a text: a `const char*` argument holding a value below
// 0x10000 (MAKEINTRESOURCE(id)) is a string number, anything else points to
// UTF-8 text. The 32-bit text fields of VANTLEMSGREQUEST hold a string number
// (below 0x10000) or a token from VantleMsgText() for a text of the caller's.
// A string missing from the module shows as "???".
//
// Message codes and style words share one layout:
//   0x80000000            always set
//   0x70000000            class: 0 plain notice, 1 information, 2 warning,
//                         3 error, 4 and above severe error (picks the icon)
//   0x01000000            the low 16 bits are a help topic (a Help button is
//                         shown when a help handler is set)
//   0x00FF0000            facility (the part of the product that speaks)
//   0x0000FFFF            number, or the help topic
// The code is shown small under the text, for support calls.
//
// Answers are the Windows numbers: IDOK 1, IDCANCEL 2, IDABORT 3, IDRETRY 4,
// IDIGNORE 5, IDYES 6, IDNO 7, IDTRYAGAIN 10, IDCONTINUE 11. A box that cannot
// be shown (no application object, another thread, or a Qt platform that
// shows nothing: offscreen, minimal) answers without asking: Cancel when it
// has one, else No, else Abort, else OK, so a caller's "ask again" loop ends;
// its text goes to standard error. A status dialog that cannot be shown is
// not made (0), its text likewise on standard error.
// PELX_MSGBOX_SHOW_OFFSCREEN=1 shows the dialogs on the offscreen platform
// (for tests of the dialogs themselves).
//
// Scripted mode (tests, automation). When PELX_MSGBOX_SCRIPT names a script
// file, or VantleMsgSetScript() set one, no window opens: each box, status
// dialog and hint is written as one line to the transcript
// (PELX_MSGBOX_TRANSCRIPT, else the script's path with ".transcript" added)
// and answered from the script. Script lines, first match wins:
//   # comment
//   default ANSWER                      a box's answer when no rule matches:
//                                       OK; a box without that button gives
//                                       its default button (as Enter would);
//                                       a hint without a rule answers 2, a
//                                       status dialog waits
//   code 0x80040064 ANSWER...           by message code or style word
//   text 10761 ANSWER...                by the text's string number
//   text "is busy" ANSWER...            by a part of the expanded text
//   caption 10762 ANSWER...             caption, the same two ways
//   source "\pelxsapi\scanapi" ANSWER   by the source name of the Ex forms
//   key EmailClientConfigured ANSWER    "did you know" hints by key
//   status 8758 button 12               a status dialog with this text
//                                       presses its button 12 at once
// ANSWER is a number or a name (OK, Cancel, Abort, Retry, Ignore, Yes, No,
// TryAgain, Continue). Several answers are used in turn by the boxes that
// match, the last one again for the rest. The script is read anew for each
// box, so a test may change it between boxes.

#include <cstdint>

#include "pelmsg03_export.h"
#include "pelx/resmodule.h"
#include "pelx/wintypes.h"

// Button sets (low 4 bits of a box's buttons argument) and icons.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_CANCELTRYCONTINUE = 0x6;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

#ifndef MAKEINTRESOURCE
#define MAKEINTRESOURCE(id) \
    (reinterpret_cast<const char*>(static_cast<uintptr_t>(static_cast<WORD>(id))))
#endif

// Kinds of a status dialog (field dwKind).
constexpr DWORD VMSG_KIND_STATUS = 11;  // a notice, buttons as the record names them
constexpr DWORD VMSG_KIND_ERROR = 13;   // an error with Close and, with extra texts, Details

// What a status dialog's notification carries in wParam (lParam: the dialog).
constexpr WPARAM VMSG_NOTIFY_CLOSED = 2;    // closed from its frame or with Escape
constexpr WPARAM VMSG_NOTIFY_BUTTON1 = 11;  // first button (Close of an error dialog)
constexpr WPARAM VMSG_NOTIFY_BUTTON2 = 12;  // second button (Details)

// The message request record, 76 bytes, little-endian, as every deliverable
// fills it.
struct VANTLEMSGREQUEST {
    DWORD cbSize;          //  0  76
    HWND hwndOwner;        //  4  owner, 0 for none
    DWORD dwKind;          //  8  boxes: button set (MB_OK ... MB_CANCELTRYCONTINUE);
                           //     status dialogs: VMSG_KIND_STATUS or VMSG_KIND_ERROR
    DWORD dwReserved1;     // 12
    DWORD dwStyle;         // 16  style word (layout above)
    DWORD dwDeviceId;      // 20
    DWORD dwReserved2;     // 24
    HINSTANCE hResModule;  // 28  module the string numbers belong to
    DWORD idButton1;       // 32  string number of the first button's label, 0 none
    DWORD idButton2;       // 36  string number of the second button's label, 0 none
    DWORD text;            // 40  string number or VantleMsgText() token
    DWORD caption;         // 44  string number or token; 0: no caption
    DWORD extra[4];        // 48  further texts shown under the main text, 0 none
    HWND hwndNotify;       // 64  status dialogs: window told of button presses
    UINT notifyMessage;    // 68  status dialogs: message it is told with
    DWORD dwReserved3;     // 72
};
static_assert(sizeof(VANTLEMSGREQUEST) == 76, "the request record crosses library boundaries");

extern "C" {

// A box by string numbers or texts. `code` is the message code, `kind` the
// caller's category (recorded, not shown), `buttons` the button set, possibly
// with an MB_ICON* value (else the icon follows the code's class) and an
// MB_DEFBUTTON* value. Returns the answer, 0 only for a null request.
PELMSG03_EXPORT int VantleMessageBox(HWND owner, DWORD code, DWORD deviceId, DWORD kind,
                                     HINSTANCE module, const char* text, const char* caption,
                                     UINT buttons);
// The same with the caller's source name and line (recorded for diagnostics).
PELMSG03_EXPORT int VantleMessageBoxEx(HWND owner, DWORD code, DWORD deviceId, DWORD kind,
                                       HINSTANCE module, const char* text, const char* caption,
                                       UINT buttons, const char* source, int line);
// A box described by the request record. 0 for a null record or a wrong size.
PELMSG03_EXPORT int VantleMessageBoxIndirectEx(const VANTLEMSGREQUEST* request, const char* source,
                                               int line);

// A modeless status dialog; returns its window (0 on failure). A button press
// disables the buttons and posts request->notifyMessage to hwndNotify with the
// VMSG_NOTIFY_* value and the dialog's window; the owner of the dialog then
// decides (destroy it, or enable the buttons again). Without a notify window
// the first button and the frame's close button just hide the dialog.
PELMSG03_EXPORT HWND VantleStatusDialogIndirectEx(const VANTLEMSGREQUEST* request,
                                                  const char* source, int line);
// Replaces the text (a string number of the dialog's module, or a text).
PELMSG03_EXPORT BOOL VantleStatusDialogSetMessage(HWND dialog, const char* text);
PELMSG03_EXPORT BOOL VantleStatusDialogEnableButtons(HWND dialog, BOOL enable);
PELMSG03_EXPORT BOOL VantleStatusDialogDestroy(HWND dialog);

// A "did you know" hint with text `textId` of `module` and a "Don't show this
// again" box remembered under `key`: in section "DidYouKnow" of `iniFile`, or of
// the user profile when `iniFile` is null. kind 2 offers "More information"
// (answer 1) and "Close" (2); other kinds an OK button (1). A hint switched
// off answers 2 without showing anything.
PELMSG03_EXPORT int DidYouKnowDialog(HINSTANCE module, UINT textId, HWND owner, UINT kind,
                                     const char* key, const char* iniFile);

// The plain Windows box: text and caption as texts (or string numbers of no
// module, which show "???"), `type` as `buttons` above.
PELMSG03_EXPORT int MessageBox(HWND owner, const char* text, const char* caption, UINT type);

// A token for a text of the caller's, for the text fields of the request
// record. The same text gives the same token; tokens stay valid for the life
// of the process. 0 for a null text.
PELMSG03_EXPORT DWORD VantleMsgText(const char* text);

// Scripted mode from now on (null script: back to PELX_MSGBOX_SCRIPT, or to
// real windows). A null transcript takes the default beside the script.
PELMSG03_EXPORT BOOL VantleMsgSetScript(const char* scriptPath, const char* transcriptPath);

// Texts holding "$Name$" macros (captions such as "$ProdFullName$") are given
// to this function before they are shown, when one is set: it writes the
// expanded text to out (at most size bytes, terminated) and returns TRUE.
typedef BOOL (*VANTLEMSGEXPANDPROC)(const char* text, char* out, int size);
PELMSG03_EXPORT void VantleMsgSetTextExpander(VANTLEMSGEXPANDPROC proc);

// Opens help for a box's help topic; without one no Help button is shown.
typedef void (*VANTLEMSGHELPPROC)(HWND owner, DWORD deviceId, UINT topic);
PELMSG03_EXPORT void VantleMsgSetHelpHandler(VANTLEMSGHELPPROC proc);

}  // extern "C"
