/*
 * Defines the log category lcScan, with messages below warning level off by default.
 */
#include "logging.h"

namespace pelx::scan {
Q_LOGGING_CATEGORY(lcScan, "pelx.scanapi", QtWarningMsg)
}
