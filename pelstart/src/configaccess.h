#pragma once
// The few registry values the start program reads, behind a header of their
// own (the scan library's header declares some of the same names in its own
// way).

#include <string>

#include "pelx/wintypes.h"

namespace pelx::start {

DWORD defaultDeviceId();
// "ProdIniFile" of the environment key, expanded; empty when unknown.
std::string productIniFile();
// "RunSetupWizard" of the install key begins with '1'.
bool setupWizardRequested();

}  // namespace pelx::start
