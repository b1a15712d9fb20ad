#pragma once
// The scan library's OCR hand-off: after an OCR scan, the scan's page images
// go to the recognition engine of the installation's language (the
// recognition server over DDE for most languages, the Chinese recognition
// library, the Korean recognition program), and the finished document is
// opened with the desktop's handler. The user's OCR language and output
// format live in section "OCR" of the product ini file.
//
// This library knows nothing of the scan library's records: the scan library
// fills a ScanClientView from the client's locked record for each call and
// hands in the two device-interface calls it uses (DeviceServices).
// Results are the scan library's status codes; nothing here throws.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "pelx/resmodule.h"
#include "pelx/win/winapi.h"
#include "pelx/wintypes.h"

namespace pelx::ocr {

constexpr SHORT kOk = 0;
constexpr SHORT kInvalidHandle = -1;
constexpr SHORT kIniUnavailable = -6;  // product ini unknown or not writable
constexpr SHORT kComponentFailed = -21;

// The device-interface calls the hand-off makes, with the shapes of
// vdiGetProdIniFileName (length of the path or a negative status) and
// vdiCommandRequest (1 when accepted, negative otherwise). A null entry uses
// a stand-in: the registry's "ProdIniFile", and opening the document with the
// desktop's handler, answering the request's window with the launch result.
struct DeviceServices {
    LONG (*getProdIniFileName)(DWORD deviceClient, char* buffer, int size) = nullptr;
    LONG (*commandRequest)(DWORD type, const void* record, DWORD length) = nullptr;
};
void setDeviceServices(const DeviceServices& services);

// What the hand-off reads of a scan client.
struct ScanClientView {
    DWORD deviceClient = 0;        // the record's device client
    DWORD deviceId = 0;            // for the message boxes
    HWND scanWindow = 0;           // answers WM_SCAN_RESULT (0x40F)
    HINSTANCE resourceModule = 0;  // the scan library's texts (8756, 8759, 8760, 8764)
    std::string imageDirectory;    // registry "ImageDir", where "pelx" N ".tif" lie
    std::string imageFilePath;     // the record's current page file
    // The page files this client's scan wrote, in order: the pages handed to
    // the engine (another client's "pelx" N file between them is not one).
    std::vector<std::string> pageFiles;
    LONG firstPage = 0;      // N of the scan's first page file, 0 none
    LONG lastPage = 0;       // N of its last page file, 0 none
    std::string textFormat;  // the record's OCR text format (read at the scan's start)
    // The record's result flag and value (set by the scan window on
    // WM_SCAN_RESULT): clear both; read the value once the flag is set.
    std::function<void()> clearResult;
    std::function<bool(LONG* value)> takeResult;
};

struct OcrOptions {
    bool openResult = true;  // open the finished document
    // Bound of the wait for the answer of the "open" request.
    std::chrono::milliseconds openAnswerTimeout = std::chrono::seconds(60);
    // Bound of the wait for the Korean program's atoms.
    std::chrono::milliseconds engineTimeout = std::chrono::minutes(5);
    // After a failed recognition: how long the recognition server started
    // here gets to end after its exit command, before it is terminated.
    std::chrono::milliseconds serverEndWait = std::chrono::seconds(3);
};

// ScnDoOcr: runs the engine of the installation's language on the client's
// pages. 0 when the document was made (a failure to open it shows its own
// box and still gives 0); -21 after one message box (owned by `owner`) when
// it could not be made. `outputPath` receives the document's path.
SHORT doOcr(const ScanClientView& client, HWND owner, const OcrOptions& options = {},
            std::string* outputPath = nullptr);

// ScnIsOcrAvail: 1 when the engine of the installation's language is present.
BOOL isOcrAvailable();

// ScnGetOcrLang: the OCR language number ("1" English, "2" German ...) into
// buffer, cut to fit and terminated; "1" when the product ini is unknown.
// Answers the length written, 0 when the product ini is unknown (or there is
// no buffer). A missing "Ocr Language" is derived from the installation's
// language and written.
SHORT getOcrLanguage(DWORD deviceClient, char* buffer, int size);
// ScnSetOcrLang: 0, or -6.
SHORT setOcrLanguage(DWORD deviceClient, int languageNumber);
// ScnGetOcrWp: 0 for "28", 1 for "27", 2 for "35", 3 for any other format,
// and 3 when "Text Format" is missing (the default is then written).
SHORT getOcrWordProcessor(DWORD deviceClient);
// ScnSetOcrWp: 0 writes "28", 2 "35", anything else "27". 0, or -6.
SHORT setOcrWordProcessor(DWORD deviceClient, int choice);

}  // namespace pelx::ocr
