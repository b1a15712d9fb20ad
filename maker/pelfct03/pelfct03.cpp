// Fax control: a fax from the feeder is a fax scan request to the device
// library, which scans the pages into a fax file, puts the job into the
// device's fax queue and calls MVFCFaxScanDone when the scan has ended.

#include "pelfct03.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "calllog.h"
#include "pelvdi03.h"
#include "pelx/module.h"

namespace {

constexpr const char* kLog = "pelfct03.log";
HVDICLIENT g_client = 0;

// The result of appendLine is dropped on purpose of the callers' results: a log that cannot be
// written does not turn a call into a failure.
void record(const std::string& line) {
    pelx::fax::appendLine(kLog, line);
}

// `size` includes the closing zero, so a field of 64 bytes takes at most 63 characters. Text that
// is too long leaves the field untouched.
bool copyField(char* field, std::size_t size, const std::string& text) {
    if (text.size() >= size)
        return false;
    std::memcpy(field, text.c_str(), text.size() + 1);
    return true;
}

// Paper in the feeder, asked with fax control's own client or a passing one.
bool paperWaits() {
    HVDICLIENT client = g_client ? g_client : vdiRegisterClient("PELFCT", 0);
    if (!client)
        return false;
    const bool loaded = vdiUIMIsDocumentAvailable(client) != 0;
    // Only a client registered for this one question is given back; fax control's own must outlive
    // the call.
    if (client != g_client)
        vdiUnregisterClient(client);
    return loaded;
}

// The counter keeps names apart when two faxes start in the same millisecond, for example
// "fax5000-1.dcx" and "fax5000-2.dcx".
std::string newFaxFile() {
    static std::atomic<int> counter{0};
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    return (pelx::fax::faxDir() /
            ("fax" + std::to_string(ms) + "-" + std::to_string(++counter) + ".dcx"))
        .string();
}

LONG scheduleFeederFax(HWND window) {
    if (!paperWaits())
        return VDI_E_NO_PAPER;
    // The scan ends after this call has returned, so the request names the module and the export
    // to call back instead of passing a pointer.
    const auto self = pelx::modulePathOf(reinterpret_cast<const void*>(&MVFCFaxScanDone));
    std::error_code ec;
    std::filesystem::create_directories(pelx::fax::faxDir(), ec);
    VDIFAXSCANREQUEST r{};
    r.dwText = vdiTextToken(("window " + std::to_string(window)).c_str());
    // The length counts the closing zero: "window 42" gives 7 + 2 + 1 = 10.
    r.wTextLength = static_cast<WORD>(std::strlen("window ") + std::to_string(window).size() + 1);
    if (!self || !copyField(r.szModule, sizeof r.szModule, self->string()) ||
        !copyField(r.szExport, sizeof r.szExport, "MVFCFaxScanDone") ||
        !copyField(r.szFile, sizeof r.szFile, newFaxFile()))
        return VDI_E_PATH_TOO_LONG;
    r.wFormat = VDI_FORMAT_DCX;
    r.wBitsPerPixel = 1;
    r.wResolution = 200;
    r.wContrast = 50;
    const LONG queued = vdiCommandRequest(VDI_REQUEST_FAX_SCAN, &r, sizeof r);
    // A result of zero or more means the request was accepted and becomes plain 0; a negative code
    // goes to the caller as it is.
    return queued >= 0 ? 0 : queued;
}

}  // namespace

extern "C" {

LONG MVFCInit(DWORD a, DWORD b, DWORD c) {
    if (!g_client)
        g_client = vdiRegisterClient("PELFCT", 0);
    record("init " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) +
           (g_client ? " ok" : " no-device"));
    // After a failure the client is still 0, so a later call tries to register again.
    return g_client ? 0 : 1;
}

LONG MVFCTerm() {
    if (g_client)
        vdiUnregisterClient(g_client);
    // Cleared so that a later MVFCInit registers anew and paperWaits uses a passing client
    // meanwhile.
    g_client = 0;
    record("term");
    return 0;
}

LONG MVFCScheduleADFFax(HWND window) {
    const LONG result = scheduleFeederFax(window);
    record("adf " + std::to_string(window) + " " + std::to_string(result));
    return result;
}

LONG MVFCScheduleQuickNoteFax(HWND window) {
    record("quicknote " + std::to_string(window) + " 0");
    return 0;
}

LONG MVFCFaxScanDone(const char* text, LONG status, DWORD pages, const char* file, DWORD) {
    // Null texts are logged as empty, because a null pointer must not be added to a std::string.
    record("scan-done " + std::to_string(status) + " " + std::to_string(pages) + " " +
           (file ? file : "") + " (" + (text ? text : "") + ")");
    return 0;
}

LONG MVFCFaxPreviewDone(DWORD job, DWORD job2, DWORD, DWORD pages, const char* path) {
    record("preview-done " + std::to_string(job) + " " + std::to_string(job2) + " " +
           std::to_string(pages) + " " + (path ? path : ""));
    return 0;
}

}  // extern "C"
