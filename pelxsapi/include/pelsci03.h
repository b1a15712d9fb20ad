#pragma once
// The scan interface library: scan clients, their parameters and device
// queries, and image acquisition into page files or memory.
//
// A program registers a scan client (ScnRegisterClient) and passes its handle
// first to every other call. A scan (ScnStartImageAcquire) runs on the thread
// that registered the client: the device's notices arrive as messages at the
// client's hidden scan window, and the library posts the client's notify
// message to the client's own window with one of the SCN_NOTIFY_* codes.
//
// The library works once the product is installed: without the registry
// value "DataDir" of the product's environment key every call fails
// (ScnRegisterClient gives 0, the others their invalid-handle result).
//
// Results are the product's 16-bit status codes (SCN_*). No exception leaves
// the library. Every failure that the user must know of is shown once as a
// message box through the message-box library before the call returns.

#include <cstdint>

#include "pelvdi03.h"
#include "pelx/win/winapi.h"
#include "pelx/wintypes.h"

#include "pelsci03_export.h"

#define PELSCI_API PELSCI03_EXPORT  // the name the headers have always used

// A scan client: the 32-bit handle of its record in the shared area, valid in
// every process of the session; 0 is never a client.
using HSCANCLIENT = DWORD;

// Scan parameters, read and written as a whole (40 bytes between programs).
struct ScnParameters {
    LONG XResolution;  // dpi: 75, 100, 150, 200, 300, 600, 1200
    LONG YResolution;
    LONG BitsPerPixel;  // 1, 8 or 24
    LONG DataType;      // 5 for 1 bit per pixel, else 6
    LONG Compression;   // device compression factor; 0 for 1 bit per pixel
    LONG Contrast;      // 0, 25, 50, 75, 100 (50 normal)
    LONG Scale;         // 100
    LONG OcrScan;       // nonzero: the scan is for text recognition
    LONG CropMode;      // 0, 1, 2 (2: no automatic crop or straightening)
    LONG ScanMode;      // 0 custom, 1..3 preset modes
};
static_assert(sizeof(ScnParameters) == 40, "sent between programs as 40 bytes");

// Word parameters of the client's notify message.
constexpr WPARAM SCN_NOTIFY_UI_OK = 1;
constexpr WPARAM SCN_NOTIFY_UI_CANCEL = 2;
constexpr WPARAM SCN_NOTIFY_DONE = 8;       // lParam: memory image, 0 file result, 1 no result
constexpr WPARAM SCN_NOTIFY_NEW_PAGE = 16;  // lParam: the device's page value
constexpr WPARAM SCN_NOTIFY_ERROR = 128;    // lParam: the final upload status

// The notify mask selects codes 8, 16 and 128 by the same bits.
constexpr SHORT SCN_MASK_DONE = 0x08;
constexpr SHORT SCN_MASK_NEW_PAGE = 0x10;
constexpr SHORT SCN_MASK_ERROR = 0x80;

// Status codes.
constexpr SHORT SCN_OK = 0;
constexpr SHORT SCN_ERR_HANDLE = -1;        // 0 handle or a record that cannot be locked
constexpr SHORT SCN_ERR_NO_SESSION = -10;   // no upload session open
constexpr SHORT SCN_ERR_ARGUMENT = -12;     // argument missing, product ini not available
constexpr SHORT SCN_ERR_NO_DIALOG = -14;    // no option dialog open
constexpr SHORT SCN_ERR_NOT_STARTED = -17;  // scan not started or cancelled
constexpr SHORT SCN_ERR_COMPONENT = -21;    // an operation of a component failed

// Messages of the client's scan window (class "ScanAPIWnd").
constexpr UINT WM_UPDN_NOTIFY = 0x40A;       // wParam UDN_NEW_PAGE or UDN_END_OF_DATA
constexpr UINT WM_SCANUI_CLOSED = 0x40B;     // wParam 1 OK, 2 Cancel; lParam result handle
constexpr UINT WM_SCAN_ABORT = 0x40C;        // wParam 2
constexpr UINT WM_STATUSDLG_NOTIFY = 0x40E;  // from the upload-error status dialog
constexpr UINT WM_SCAN_RESULT = 0x40F;       // lParam: result of a command request
// (WM_UPDN_NOTIFY carries the device's UDN_NEW_PAGE and UDN_END_OF_DATA.)

// The row callback handed to the device while a page arrives (PEEKROWREC and
// its results are the device-interface library's).
using SCNPEEKPROC = PEEKFUNC;

extern "C" {

// Library and clients.
PELSCI_API BOOL InitScanAPI();
PELSCI_API void TermScanAPI();
// `name` "TwainSession" marks the library's own TWAIN source. portId -1 keeps
// the device-interface library's default port. 0 on failure, with nothing
// left registered.
PELSCI_API HSCANCLIENT ScnRegisterClient(const char* name, DWORD reserved1, DWORD reserved2,
                                         int portId);
PELSCI_API SHORT ScnUnregisterClient(HSCANCLIENT client);

// Device and environment queries.
PELSCI_API SHORT ScnPresent(HSCANCLIENT client);
PELSCI_API SHORT ScnGetDeviceOnline(HSCANCLIENT client);
PELSCI_API DWORD ScnGetDeviceID(HSCANCLIENT client);
PELSCI_API SHORT ScnResetDevice(HSCANCLIENT client);
PELSCI_API SHORT ScnGetStatus(HSCANCLIENT client, void* status);
PELSCI_API SHORT ScnGetParameter(HSCANCLIENT client, ScnParameters* parameters);
PELSCI_API SHORT ScnSetParameter(HSCANCLIENT client, const ScnParameters* parameters);
PELSCI_API SHORT ScnGetEnhResInfo(HSCANCLIENT client, SHORT* multiplier);
PELSCI_API SHORT ScnGetDevicePhysicalWidth(HSCANCLIENT client);
PELSCI_API SHORT ScnGetDevicePhysicalLength(HSCANCLIENT client);
PELSCI_API SHORT ScnGetDeviceMaxDPI(HSCANCLIENT client);
PELSCI_API SHORT ScnGetProdIniFileName(HSCANCLIENT client, char* buffer, int size);
PELSCI_API BOOL ScnIsDialogMessage(HSCANCLIENT client, MSG* message);

// The scan option dialog, owned by `owner`: when the user closes it the
// client's parameters hold the choice (after OK) and `notifyWindow` gets
// `notifyMessage` with SCN_NOTIFY_UI_OK or SCN_NOTIFY_UI_CANCEL. The dialog's
// window, 0 on failure.
PELSCI_API HWND ScnDisplayUserInfc(HSCANCLIENT client, HWND notifyWindow, HWND owner,
                                   UINT notifyMessage);
// Destroys the dialog: 0; -1; -14 when there is none; -21 when it cannot be
// destroyed.
PELSCI_API SHORT ScnCloseUserInfc(HSCANCLIENT client);
PELSCI_API LRESULT StatusProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
PELSCI_API BOOL PageLoadedInScanner(HSCANCLIENT client);
PELSCI_API BOOL IsChinese();
PELSCI_API BOOL IsCHT();
PELSCI_API BOOL IsCHS();
PELSCI_API BOOL IsKorean();
PELSCI_API BOOL IsWintoneInstalled();
PELSCI_API SHORT YieldProcess();
PELSCI_API BOOL DeleteAtomAll(const char* atomName);

// Image acquisition. `mask` selects the notifications; `message` is posted to
// `notifyWindow`. The peek function (or null) is called with each row while
// the page arrives; `peekData` is handed back to it.
PELSCI_API SHORT ScnStartImageAcquire(HSCANCLIENT client, HWND notifyWindow, SHORT mask,
                                      UINT message, int sessionMode, SCNPEEKPROC peek,
                                      void* peekData);
PELSCI_API SHORT ScnAbortImageAcquire(HSCANCLIENT client);
PELSCI_API void ScnDestroyScanSession(HSCANCLIENT client);
// TRUE when `image` is the in-memory result this process's library made for
// the client's last scan: a done notice's long parameter is an address only
// then (a message from another program may carry any number).
PELSCI_API BOOL ScnIsMemoryImage(HSCANCLIENT client, const void* image);
// Copies the current page's file path (terminated) when that file exists:
// -12 for no buffer, a size below 1 or a path that does not fit; -21 when
// there is no such file.
PELSCI_API SHORT ScnGetImageFileName(HSCANCLIENT client, char* buffer, int size);
PELSCI_API LRESULT ScanWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Text recognition of an OCR scan's pages by the engine of the installation's
// language: 0, -1 for an invalid handle, -21 after one box. The settings calls
// take a client of the device-interface library (for the product ini file).
PELSCI_API SHORT ScnDoOcr(HSCANCLIENT client, HWND owner);
// ScnDoOcr with choices: SCN_OCR_NO_OPEN in `flags` leaves the finished
// document closed; its path is copied to `path` (terminated; "" on failure,
// -12 when it does not fit in `size` characters).
constexpr DWORD SCN_OCR_NO_OPEN = 1;
PELSCI_API SHORT ScnDoOcrEx(HSCANCLIENT client, HWND owner, DWORD flags, char* path, int size);
PELSCI_API BOOL ScnIsOcrAvail();
PELSCI_API SHORT ScnGetOcrLang(DWORD deviceClient, char* buffer, int size);
PELSCI_API SHORT ScnSetOcrLang(DWORD deviceClient, int languageNumber);
PELSCI_API SHORT ScnGetOcrWp(DWORD deviceClient);
PELSCI_API SHORT ScnSetOcrWp(DWORD deviceClient, int choice);

}  // extern "C"
