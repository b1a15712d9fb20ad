/*
 * Defines lcOcrEngine; QtWarningMsg keeps its debug output off by default.
 */
#include "enginelog.h"

Q_LOGGING_CATEGORY(lcOcrEngine, "pelx.ocrengine", QtWarningMsg)
