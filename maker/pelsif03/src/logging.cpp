/*
 * Defines the log category, which lets warnings and worse through by default.
 */
#include "logging.h"

Q_LOGGING_CATEGORY(lcSif, "pelx.sif", QtWarningMsg)
