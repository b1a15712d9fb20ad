// Tester switches of "PELTEST.INI" and the library's logging category.

#include "logging.h"
#include "pelx/config/prodconfig.h"
#include "pelx/profile.h"

namespace pelx::config {
Q_LOGGING_CATEGORY(lcConfig, "pelx.config", QtInfoMsg)
}

LONG GetTesterSwitch(const char* name) {
    if (!name)
        return 0;
    return static_cast<LONG>(GetPrivateProfileInt("Tester Info", name, 0, "PELTEST.INI"));
}
