/*
 * Defines the Qt logging category of this module, silent below warnings by default.
 */
#include "ddelog.h"

Q_LOGGING_CATEGORY(lcDde, "pelx.dde", QtWarningMsg)
