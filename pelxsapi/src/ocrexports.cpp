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

ocr::ScanClientView viewOf(ScanClientRecord& r) {
    ocr::ScanClientView v;
    v.deviceClient = r.deviceClient;
    v.deviceId = r.deviceId;
    v.scanWindow = r.scanWindow;
    v.resourceModule = resourceModule();
    v.imageDirectory = imageDirectory();
    v.imageFilePath = fieldText(r.imageFilePath);
    v.firstPage = r.firstPage;
    v.lastPage = r.lastPage;
    v.textFormat = fieldText(r.ocrTextFormat);
    // The record stays locked (and allocated) for the whole hand-off.
    v.clearResult = [&r] {
        r.resultFlag = 0;
        r.resultValue = 0;
    };
    v.takeResult = [&r](LONG* value) {
        if (!r.resultFlag)
            return false;
        if (value)
            *value = r.resultValue;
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
    return ocr::doOcr(viewOf(*r), owner, options, outputPath);
}

}  // namespace pelx::scan

using namespace pelx::scan;

extern "C" {

SHORT ScnDoOcr(HSCANCLIENT client, HWND owner) {
    return doOcr(client, owner, true, nullptr);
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
