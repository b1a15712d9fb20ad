/*
 * Defines the imaging log category, which by default passes warnings and worse.
 */
#include "logging.h"

Q_LOGGING_CATEGORY(lcImaging, "pelx.imaging", QtWarningMsg)
