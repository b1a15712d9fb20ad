// The regional settings without the user profile and resource modules.

#include "pelx/utils/datetime.h"

namespace pelx::utils {

const IntlSettings& currentIntlSettings() {
    static const IntlSettings settings;
    return settings;
}

}  // namespace pelx::utils
