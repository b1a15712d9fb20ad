/*
 * Declares the lcUtils logging category for sources that include it.
 */
#pragma once
#include <QLoggingCategory>

namespace pelx::utils {
Q_DECLARE_LOGGING_CATEGORY(lcUtils)
}
