/*
 * Defines lcUtils, whose messages appear under the name "pelx.configutils".
 */
#include "utilslog.h"

namespace pelx::utils {
Q_LOGGING_CATEGORY(lcUtils, "pelx.configutils")
}
