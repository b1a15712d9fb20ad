#pragma once
// The send-fax sheet (quality, dialing, header) and the receive-fax sheet
// (receive, answering and, on a device that can forward faxes, forwarding).

#include <memory>

#include "pelx/fax/faxpages.h"
#include "pelx/sheets/doxpropertysheet.h"

namespace pelx::fax {

constexpr UINT IDS_SEND_FAX_CAPTION = 3001, IDS_RECEIVE_FAX_CAPTION = 3002;
constexpr UINT IDB_FAX_PICTURE = 4320, IDB_FAX_MASK = 4321;

// The pages and the device they share; made before the sheet that shows them.
struct SendFaxPages {
    explicit SendFaxPages(std::unique_ptr<FaxDevice> dev);
    std::unique_ptr<FaxDevice> device;
    std::unique_ptr<CQualityPage> quality;
    std::unique_ptr<CDialingPage> dialing;
    std::unique_ptr<CHeaderPage> header;
};

struct ReceiveFaxPages {
    explicit ReceiveFaxPages(std::unique_ptr<FaxDevice> dev);
    std::unique_ptr<FaxDevice> device;
    std::unique_ptr<CForwardPage> forward;  // null when the device cannot forward
    std::unique_ptr<CReceivePage> receive;
    std::unique_ptr<CAnsweringPage> answering;
};

class CSendFaxProp : private SendFaxPages, public CDoxPropertySheet {
public:
    CSendFaxProp(DWORD client, QWidget* parent);
    // For tests: the device through `dox` and `dev`.
    CSendFaxProp(std::unique_ptr<sheets::DeviceObjects> dox, std::unique_ptr<FaxDevice> dev,
                 QWidget* parent);
    using SendFaxPages::dialing;
    using SendFaxPages::header;
    using SendFaxPages::quality;
};

class CReceiveFaxProp : private ReceiveFaxPages, public CDoxPropertySheet {
public:
    CReceiveFaxProp(DWORD client, QWidget* parent);
    CReceiveFaxProp(std::unique_ptr<sheets::DeviceObjects> dox, std::unique_ptr<FaxDevice> dev,
                    QWidget* parent);
    using ReceiveFaxPages::answering;
    using ReceiveFaxPages::forward;
    using ReceiveFaxPages::receive;
};

}  // namespace pelx::fax
