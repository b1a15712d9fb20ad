/*
 * Declares the log category lcScan that the library's sources write to.
 */
#pragma once
#include <QLoggingCategory>

namespace pelx::scan {
Q_DECLARE_LOGGING_CATEGORY(lcScan)
}
