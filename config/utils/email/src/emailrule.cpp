#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "pelx/fileservices.h"
#include "pelx/utils/emailclient.h"

namespace pelx::utils {

int chooseEmailClient(const EmailFacts& facts) {
    bool anyAol = false;
    for (bool installed : facts.aolInstalled)
        anyAol = anyAol || installed;
    if (!facts.mapiAvailable && !(facts.aolEnabled && anyAol))
        return EMAIL_CLIENT_NONE;
    // Here the device's choice wins over "AolEnable": a device set to a
    // client (or with no choice stored) takes an installed AOL first.
    if (facts.deviceClient && *facts.deviceClient != 0) {
        for (std::size_t i = 0; i < facts.aolInstalled.size(); ++i)
            if (facts.aolInstalled[i])
                return EMAIL_CLIENT_AOL30 + static_cast<int>(i);
    }
    return EMAIL_CLIENT_MAPI;
}

}  // namespace pelx::utils
