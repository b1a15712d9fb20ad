/*
 * Declares the logging category that firstrun.cpp and globalstrings.cpp write to.
 */
#pragma once
#include <QLoggingCategory>

namespace pelx::config {
Q_DECLARE_LOGGING_CATEGORY(lcConfig)
}
