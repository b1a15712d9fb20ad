/*
 * Builds the two fax property sheets, one for sending and one for receiving, and joins their pages
 * to a device. Each sheet class takes its pages from a holder base, which owns the device and the
 * pages, while CDoxPropertySheet gets raw pointers to the same pages. One constructor of each
 * sheet makes the VDI device from a client number, the other takes ready-made device objects. The
 * constructor bodies then give one model a prompt for parameters that fail.
 */
#include "pelx/fax/faxsheets.h"

#include "pelmsg03.h"
#include "pelx/sheets/sheetboxes.h"

namespace pelx::fax {

// The pages keep to device.get() because dev is empty after the move. The device has to be
// initialised before them, which depends on the member order in the class, not on this list.
SendFaxPages::SendFaxPages(std::unique_ptr<FaxDevice> dev)
    : device(std::move(dev)),
      quality(std::make_unique<CQualityPage>(device.get())),
      dialing(std::make_unique<CDialingPage>(device.get())),
      header(std::make_unique<CHeaderPage>(device.get())) {}

ReceiveFaxPages::ReceiveFaxPages(std::unique_ptr<FaxDevice> dev) : device(std::move(dev)) {
    // Any answer other than 1 leaves forward null, and that null pointer is passed on to the
    // receive page and to the sheet's page list.
    if (device->info(kInfoCanForward) == 1)
        forward = std::make_unique<CForwardPage>(device.get());
    // The receive page is handed the forward page, so it has to be created after the choice above.
    receive = std::make_unique<CReceivePage>(device.get(), forward.get());
    answering = std::make_unique<CAnsweringPage>(device.get());
}

namespace {

// Parameters that cannot be read or written: the user may try again.
ParamPrompt paramBox(CDoxPropertySheet* sheet, UINT nameId) {
    // The window handle and device id are looked up when a parameter fails, since no window need
    // exist when the prompt is installed. The sheet must outlive the prompt, as only its pointer
    // is captured.
    return [sheet, nameId](DWORD, LONG status, bool writing) {
        const HWND owner = sheet->GetSafeHwnd();
        const DWORD device = sheet->Core().deviceId();
        if (!writing)
            return sheets::showReadErrorBox(owner, device, status, nameId);
        std::string text = sheets::loadText(3104, "The setting \"%s\" could not be written.");
        const std::string name = sheets::loadText(nameId);
        // The name is put in by plain replacement, so percent signs in it do no harm. A loaded
        // text without the placeholder is shown as it is.
        if (const auto at = text.find("%s"); at != std::string::npos)
            text.replace(at, 2, name);
        text += "\n\n" + sheets::loadText(3154);
        // Only Retry gives true; Cancel or a box that fails to open ends the attempts.
        return sheets::showSheetBoxText(owner, device, 3, 0, text, 3103, MB_RETRYCANCEL) == IDRETRY;
    };
}

}  // namespace

CSendFaxProp::CSendFaxProp(DWORD client, QWidget* parent)
    : SendFaxPages(makeVdiFaxDevice(client)),
      CDoxPropertySheet(client, IDS_SEND_FAX_CAPTION, parent, 0, IDB_FAX_PICTURE, IDB_FAX_MASK,
                        {quality.get(), dialing.get(), header.get()}) {
    quality->model().paramPrompt = paramBox(this, 3102);
}

CSendFaxProp::CSendFaxProp(std::unique_ptr<sheets::DeviceObjects> dox,
                           std::unique_ptr<FaxDevice> dev, QWidget* parent)
    : SendFaxPages(std::move(dev)),
      CDoxPropertySheet(std::move(dox), 0, sheets::loadText(IDS_SEND_FAX_CAPTION), parent, 0,
                        IDB_FAX_PICTURE, IDB_FAX_MASK,
                        {quality.get(), dialing.get(), header.get()}) {
    quality->model().paramPrompt = paramBox(this, 3102);
}

CReceiveFaxProp::CReceiveFaxProp(DWORD client, QWidget* parent)
    : ReceiveFaxPages(makeVdiFaxDevice(client)),
      CDoxPropertySheet(client, IDS_RECEIVE_FAX_CAPTION, parent, 0, IDB_FAX_PICTURE, IDB_FAX_MASK,
                        {receive.get(), answering.get(), forward.get()}) {
    receive->model().paramPrompt = paramBox(this, 3105);
}

CReceiveFaxProp::CReceiveFaxProp(std::unique_ptr<sheets::DeviceObjects> dox,
                                 std::unique_ptr<FaxDevice> dev, QWidget* parent)
    : ReceiveFaxPages(std::move(dev)),
      CDoxPropertySheet(std::move(dox), 0, sheets::loadText(IDS_RECEIVE_FAX_CAPTION), parent, 0,
                        IDB_FAX_PICTURE, IDB_FAX_MASK,
                        {receive.get(), answering.get(), forward.get()}) {
    receive->model().paramPrompt = paramBox(this, 3105);
}

}  // namespace pelx::fax
