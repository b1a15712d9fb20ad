// The end of an upload: cancelled, failed, or a page complete (with the
// next page of an OCR scan started from here).

#include <QApplication>
#include <QCursor>
#include <chrono>

#include "acquire.h"
#include "activity.h"
#include "boxes.h"
#include "clientstate.h"
#include "imagefiles.h"
#include "notify.h"
#include "pelx/win/pump.h"

namespace pelx::scan {
namespace {

constexpr DWORD kNoPaperStyle = 0xA1022762;
constexpr DWORD kFailedStyle = 0xB1022760;
constexpr DWORD kPreparingStyle = 0x80020000;
constexpr DWORD kEmptyStyle = 0xA1022780;
constexpr std::chrono::milliseconds kPreparingPause{2000};

bool cancelled(LONG s) {
    return s == VDI_E_CANCELLED_BY_RECEIVER || s == VDI_E_ABORTED || s == VDI_E_CANCELLED_AT_DEVICE;
}

// The wait cursor, where there is a GUI to show it.
class WaitCursor {
public:
    WaitCursor() : on_(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        if (on_)
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor() {
        if (on_)
            QApplication::restoreOverrideCursor();
    }

private:
    bool on_;
};

void reportFailure(HSCANCLIENT client, ScanClientRecord& r, LONG status) {
    if (r.errorShown)
        return;
    r.errorShown = 1;
    BoxRequest b;
    b.owner = r.notifyWindow;
    b.deviceId = r.deviceId;
    b.caption = text::ScanCaption;
    if (status == VDI_E_NO_PAPER) {
        b.text = text::NoPaper;
        b.style = kNoPaperStyle;
        showBox(b, __LINE__);
        return;
    }
    char message[kErrorTextChars];
    vdiGetErrorString(status, message, sizeof message);
    message[sizeof message - 1] = '\0';
    copyField(r.errorText, std::string(message));
    b.text = text::PageNotScanned;
    b.kind = VMSG_KIND_ERROR;
    b.style = kFailedStyle;
    b.detailKind = 2;
    b.detail = text::DetailsLabel;
    b.notifyWindow = r.scanWindow;
    b.notifyMessage = WM_STATUSDLG_NOTIFY;
    r.statusDialog = openStatusDialog(b, __LINE__);
    (void)client;
}

// Step 7: the scan ended without a result.
void commonEnding(ScanClientRecord& r) {
    if (!maskWants(r, SCN_NOTIFY_DONE) || r.statusDialog)
        return;
    if (r.parameters.OcrScan)
        markTaskInactive(r);
    notifyDone(r, 1);
}

// Post-processing, under a notice unless the page is taken as it came.
LONG postProcess(ScanClientRecord& r, void** memoryImage) {
    *memoryImage = nullptr;
    if (r.parameters.CropMode == 2)
        return vdiUpDnPostProcess(r.uploadSession, 0, 0, memoryImage, 0);
    WaitCursor cursor;
    BoxRequest b;
    b.owner = r.notifyWindow;
    b.kind = VMSG_KIND_STATUS;
    b.style = kPreparingStyle;
    b.deviceId = r.deviceId;
    b.text = text::Preparing;
    b.caption = textToken(" ");
    b.statusButtons = true;
    const HWND notice = openStatusDialog(b, __LINE__);
    win::pumpUntil([] { return false; }, kPreparingPause);
    const LONG rc = vdiUpDnPostProcess(r.uploadSession, 0, 0, memoryImage, 0);
    if (notice)
        VantleStatusDialogDestroy(notice);
    return rc;
}

}  // namespace

void handleEndOfUpload(HSCANCLIENT client, ScanClientRecord& r, LONG status) {
    const bool ocr = r.parameters.OcrScan != 0;
    if (!ocr)
        markTaskInactive(r);

    if (status < 0 && status != VDI_E_SHORT_PAGE)
        localState(client).failure = status;
    if (cancelled(status)) {
        if (ocr)
            markTaskInactive(r);
        deleteClientImageFiles(client, r);
        notifyError(r, status);
        return;
    }
    if (status < 0 && status != VDI_E_SHORT_PAGE) {
        if (ocr)
            markTaskInactive(r);
        reportFailure(client, r, status);
        deleteClientImageFiles(client, r);
        commonEnding(r);
        return;
    }

    void* memoryImage = nullptr;
    if (postProcess(r, &memoryImage) < 0) {
        commonEnding(r);
        return;
    }
    localState(client).memoryImage = memoryImage;
    const auto imageValue = reinterpret_cast<LPARAM>(memoryImage);

    // A cropped single page comes back in memory unless nothing was found on
    // it; the pages of a feeder scan stay in their file, with no question.
    if (!memoryImage && r.parameters.CropMode != 2 && localState(client).pagesReceived <= 1) {
        BoxRequest b;
        b.owner = r.notifyWindow;
        b.kind = MB_OKCANCEL;
        b.style = kEmptyStyle;
        b.deviceId = r.deviceId;
        b.text = text::EmptyPageQuestion;
        if (showBox(b, __LINE__) == IDCANCEL) {
            // The page was discarded: the client hears of it once, as an error.
            if (ocr)
                markTaskInactive(r);
            deleteClientImageFiles(client, r);
            notifyError(r, status);
            return;
        }
    }

    if (!maskWants(r, SCN_NOTIFY_DONE) || r.statusDialog) {
        if (ocr)
            markTaskInactive(r);
        return;
    }
    if (memoryImage && !ocr)
        deleteClientImageFiles(client, r);
    if (!ocr) {
        notifyDone(r, imageValue);
        return;
    }
    if (status == VDI_E_SHORT_PAGE) {
        markTaskInactive(r);
        notifyDone(r, imageValue);
        return;
    }
    const LONG feeder = readFeederState(&r);
    if (feeder == 2 || feeder == 3) {
        // More paper: the next page of the same scan.
        vdiUpDnDestroy(r.uploadSession);
        r.uploadSession = 0;
        localState(client).memoryImage = nullptr;
        if (startUpload(client, r) != SCN_OK) {
            markTaskInactive(r);
            notifyDone(r, 1);
        }
        return;
    }
    markTaskInactive(r);
    notifyDone(r, imageValue);
}

}  // namespace pelx::scan
