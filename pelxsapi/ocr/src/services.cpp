// The device-interface calls of the hand-off and their stand-ins, the
// product's ini and registry values, and the message boxes.

#include <mutex>

#include "internal.h"
#include "ocrlog.h"
#include "pelmsg03.h"
#include "pelx/config/prodconfig.h"
#include "pelx/config/regconfig.h"
#include "pelx/process.h"
#include "pelx/profile.h"
#include "pelx/registry.h"

namespace pelx::ocr {
namespace {

std::mutex gMutex;
DeviceServices gServices;

// Hands out a copy, so the lock is released before a service is called. A service that itself
// called setDeviceServices would otherwise block on gMutex, which is not recursive.
DeviceServices currentServices() {
    std::lock_guard lock(gMutex);
    return gServices;
}

// Opens the document as the device-interface library would, answering the
// request's window with the launch result.
LONG openByDesktop(const CommandRequestRecord& r) {
    const std::filesystem::path file = r.file;
    // openRequest splits the document into name and folder, and they are joined again here:
    // "ocr1.rtf" with directory "/docs" gives "/docs/ocr1.rtf". An absolute name, or an empty
    // directory, leaves the name as it is.
    const std::filesystem::path target =
        file.is_absolute() || !*r.directory ? file : std::filesystem::path(r.directory) / file;
    const SpawnResult started = shellExecute(r.verb, target.string(), r.parameters, r.directory);
    const UINT result = started.toWinExecResult();
    // Posted after a failed launch too, so that the window's side gets a result and need not wait
    // for its time to run out.
    if (r.answerWindow)
        PostMessage(r.answerWindow, r.answerMessage, 0, static_cast<LPARAM>(result));
    // openResult waits for the window's answer only after a positive value; the negative one sends
    // it straight to its failure box.
    return started.started() ? 1 : -1017;
}

}  // namespace

void setDeviceServices(const DeviceServices& services) {
    std::lock_guard lock(gMutex);
    gServices = services;
}

namespace detail {

std::optional<std::string> productIni(DWORD deviceClient) {
    const DeviceServices s = currentServices();
    char buf[MODULE_PATH_MAX] = {};
    // A registered function decides alone: when it gives no name, the registry value is not tried
    // in its place.
    if (s.getProdIniFileName) {
        if (s.getProdIniFileName(deviceClient, buf, sizeof buf) <= 0 || !*buf)
            return std::nullopt;
        buf[sizeof buf - 1] = '\0';
        return std::string(buf);
    }
    const std::string path = environmentValue("ProdIniFile");
    if (path.empty())
        return std::nullopt;
    return path;
}

// "NONE" is the default passed to the profile reads, so a missing key can be told from a stored
// one; an empty value counts as missing too. With neither ini file holding a format the result is
// "28".
std::string resolveTextFormat(const std::string& productIni) {
    std::string format = profile::readString(productIni, "OCR", "Text Format", "NONE");
    if (format != "NONE" && !format.empty())
        return format;
    format = profile::readString("oplimit.ini", "Save As", "Text Format", "NONE");
    if (format == "NONE" || format.empty())
        format = kFormatRtf;
    // The outcome of the write is not looked at: the caller gets the format even when the ini
    // cannot be written.
    profile::writeString(productIni, "OCR", "Text Format", format);
    return format;
}

std::string environmentValue(const char* name) {
    char buf[MODULE_PATH_MAX] = {};
    // A missing value and a failed read both come back as an empty string, so callers test only
    // for empty.
    if (GetRegStringExpanded(REGSEC_ENV, 0, name, buf, sizeof buf, INI_FLAGS_EXPANDED) <= 0)
        return {};
    buf[sizeof buf - 1] = '\0';
    return buf;
}

// The lock is not held during the call, and the record needs to live only until the registered
// function returns, as the caller keeps ownership.
LONG commandRequest(const CommandRequestRecord& request) {
    const DeviceServices s = currentServices();
    if (s.commandRequest)
        return s.commandRequest(kRequestRunProgram, &request, sizeof request);
    return openByDesktop(request);
}

int showBox(HWND owner, DWORD deviceId, HINSTANCE module, DWORD text, DWORD caption, DWORD style,
            int line) {
    VANTLEMSGREQUEST r{};
    r.cbSize = sizeof r;
    // A hidden or missing owner is replaced by none, so the box does not hang on a window the user
    // cannot see.
    r.hwndOwner = owner && IsWindowVisible(owner) ? owner : 0;
    r.dwStyle = style;
    r.dwDeviceId = deviceId;
    r.hResModule = module;
    r.text = text;
    r.caption = caption;
    return VantleMessageBoxIndirectEx(&r, "\\pelxsapi\\scanapi", line);
}

std::string wintoneFolder() {
    auto path = registry::readString(kWintoneKey, "Path");
    if (!path)
        return {};
    if (path->size() > 255)
        path->resize(255);  // read as at most 256 bytes
    return *path;
}

void openDocument(const std::filesystem::path& document) {
    const SpawnResult r = shellExecute("open", document.string());
    // Only logged: the document exists by now, so runArmi still reports success.
    if (!r.started())
        qCWarning(lcOcr) << "cannot open" << document.c_str() << r.message.c_str();
}

}  // namespace detail
}  // namespace pelx::ocr
