/*
 * Reads the default device and two registry strings, where a failed or empty read gives an empty
 * string or false.
 */
#include "configaccess.h"

#include "pelx/config/prodconfig.h"
#include "pelx/config/regconfig.h"

namespace pelx::start {

DWORD defaultDeviceId() {
    return GetDefaultDeviceID();
}

std::string productIniFile() {
    char ini[260] = {};
    // 0 or less means nothing was read, so an empty path stands for unknown.
    if (GetRegStringExpanded(REGSEC_ENV, 0, "ProdIniFile", ini, sizeof ini, INI_FLAGS_EXPANDED) <=
        0)
        return {};
    return ini;
}

bool setupWizardRequested() {
    char wizard[33] = {};
    return GetRegString(REGSEC_INSTALL, 0, "RunSetupWizard", wizard, sizeof wizard) > 0 &&
           wizard[0] == '1';
}

}  // namespace pelx::start
