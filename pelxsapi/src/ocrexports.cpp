// The text-recognition exports: the scan client's record seen by the OCR
// hand-off, and the OCR settings.

#include <mutex>

#include "clientstate.h"
#include "imagefiles.h"
#include "library.h"
#include "pelx/ocr/ocrhandoff.h"
#include "pelx/scanlibrary.h"

namespace pelx::scan {
namespace {

ocr::ScanClientView viewOf(HSCANCLIENT client, const ScanClientRecord& r) {
    ocr::ScanClientView v;
    v.deviceClient = r.deviceClient;
    v.deviceId = r.deviceId;
    v.scanWindow = r.scanWindow;
    v.resourceModule = resourceModule();
    v.imageDirectory = imageDirectory();
    v.imageFilePath = fieldText(r.imageFilePath);
    if (const LocalClientState* local = findLocalState(client))
        v.pageFiles = local->writtenFiles;
    v.firstPage = r.firstPage;
    v.lastPage = r.lastPage;
    v.textFormat = fieldText(r.ocrTextFormat);
    // Each look at the result locks the record anew: the scan window sets it
    // while the hand-off waits, and a client unregistered meanwhile has none.
    v.clearResult = [client] {
        if (RecordLock r{client}) {
            r->resultFlag = 0;
            r->resultValue = 0;
        }
    };
    v.takeResult = [client](LONG* value) {
        RecordLock r(client);
        if (!r || !r->resultFlag)
            return false;
        if (value)
            *value = r->resultValue;
        return true;
    };
    return v;
}

// The hand-off reaches the device through the device-interface library.
void useDeviceForOcr() {
    static std::once_flag once;
    std::call_once(once, [] {
        ocr::DeviceServices services;
        services.getProdIniFileName = vdiGetProdIniFileName;
        services.commandRequest = vdiCommandRequest;
        ocr::setDeviceServices(services);
    });
}

}  // namespace

SHORT doOcr(HSCANCLIENT client, HWND owner, bool openResult, std::string* outputPath) {
    if (outputPath)
        outputPath->clear();
    RecordLock r(client);
    if (!r)
        return SCN_ERR_HANDLE;
    useDeviceForOcr();
    ocr::OcrOptions options;
    options.openResult = openResult;
    return ocr::doOcr(viewOf(client, *r), owner, options, outputPath);
}

}  // namespace pelx::scan

using namespace pelx::scan;

extern "C" {

SHORT ScnDoOcr(HSCANCLIENT client, HWND owner) {
    return doOcr(client, owner, true, nullptr);
}

SHORT ScnDoOcrEx(HSCANCLIENT client, HWND owner, DWORD flags, char* path, int size) {
    if (path && size > 0)
        path[0] = '\0';
    std::string document;
    const SHORT result = doOcr(client, owner, (flags & SCN_OCR_NO_OPEN) == 0, &document);
    if (result != SCN_OK || !path || size < 1)
        return result;
    // A cut path would name another file.
    if (document.size() >= static_cast<std::size_t>(size))
        return SCN_ERR_ARGUMENT;
    copyField(path, static_cast<std::size_t>(size), document);
    return SCN_OK;
}

BOOL ScnIsOcrAvail() {
    return pelx::ocr::isOcrAvailable();
}

SHORT ScnGetOcrLang(DWORD deviceClient, char* buffer, int size) {
    useDeviceForOcr();
    return pelx::ocr::getOcrLanguage(deviceClient, buffer, size);
}

SHORT ScnSetOcrLang(DWORD deviceClient, int languageNumber) {
    useDeviceForOcr();
    return pelx::ocr::setOcrLanguage(deviceClient, languageNumber);
}

SHORT ScnGetOcrWp(DWORD deviceClient) {
    useDeviceForOcr();
    return pelx::ocr::getOcrWordProcessor(deviceClient);
}

SHORT ScnSetOcrWp(DWORD deviceClient, int choice) {
    useDeviceForOcr();
    return pelx::ocr::setOcrWordProcessor(deviceClient, choice);
}

}  // extern "C"
