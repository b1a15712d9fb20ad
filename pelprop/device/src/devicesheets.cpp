/*
 * Assembles the two settings sheets from their pages and runs them modally. The framework's
 * DoModal does the main work, and each override adds what must follow an OK: the software page's
 * extra settings in one, the chosen mail program in the other.
 */
#include "pelmsg03.h"
#include "pelx/device/devicepages.h"
#include "pelx/resid/pelprp03.h"
#include "pelx/sheets/sheetboxes.h"
#include "pelx/utils/emailclient.h"

using namespace pelx::sheets;

namespace pelx::device {
namespace {

// Device objects passed in take precedence over those built from client; the caller gives up
// ownership.
std::unique_ptr<DeviceObjects> deviceObjects(DWORD client, std::unique_ptr<DeviceObjects> dox) {
    return dox ? std::move(dox) : makeVdiDeviceObjects(client);
}

}  // namespace

CPLSettingsProp::CPLSettingsProp(DWORD client, QWidget* parent, std::unique_ptr<DeviceObjects> dox)
    : CDoxPropertySheet(
          deviceObjects(client, std::move(dox)), client, loadText(3003, "Device Settings"), parent,
          0, pelx::resid::pelprp03::DevicePicture, pelx::resid::pelprp03::DeviceMask, {}) {
    AddGraphicsPage(&sounds);
    AddGraphicsPage(&software);
    AddGraphicsPage(&maintenance);
}

int CPLSettingsProp::DoModal() {
    // Set before the sheet runs, because the maintenance page works with this ID while it is open.
    maintenance.SetDeviceId(Core().deviceId());
    const int result = CDoxPropertySheet::DoModal();
    if (result == IDOK)
        software.ApplyExtras(Core().deviceId());
    return result;
}

CScanEmailProp::CScanEmailProp(DWORD client, QWidget* parent, std::unique_ptr<DeviceObjects> dox)
    : CDoxPropertySheet(deviceObjects(client, std::move(dox)), client,
                        loadText(3004, "Scan to E-mail Settings"), parent, 0,
                        pelx::resid::pelprp03::EmailPicture, pelx::resid::pelprp03::EmailMask, {}) {
    AddGraphicsPage(&email);
    if (emailSoftwarePageWanted())
        AddGraphicsPage(&software);
}

int CScanEmailProp::DoModal() {
    const int result = CDoxPropertySheet::DoModal();
    // The software page is added only when wanted, so after OK it may never have been set up.
    if (result == IDOK && software.IsInitialised())
        software.CommitMailProgram();
    return result;
}

bool emailSoftwarePageWanted() {
    return IsAolEnabled() != 0;
}

}  // namespace pelx::device
