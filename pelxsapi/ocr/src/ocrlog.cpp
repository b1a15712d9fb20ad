/*
 * Defines the logging category shared by the hand-off's sources, with warnings as its default
 * threshold.
 */
#include "ocrlog.h"

Q_LOGGING_CATEGORY(lcOcr, "pelx.ocrhandoff", QtWarningMsg)
