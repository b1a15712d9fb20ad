/*
 * Defines the logging category that the auto-prompt's messages go through.
 */
#include "logging.h"

Q_LOGGING_CATEGORY(lcPrompt, "pelx.autoprompt")
