/*
 * Defines the library's logging category; messages below warning are off by default.
 */
#include "logging.h"

Q_LOGGING_CATEGORY(lcMsg, "pelx.pelmsg03", QtWarningMsg)
