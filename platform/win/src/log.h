#pragma once
// The layer's logging category, and a warning that is written once per kind.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcWin)

namespace pelx::win::detail {

enum class Once {
    MalformedFrame,
    OversizedFrame,
    ForeignWindow,
    RefusedMessage,
    OtherUser,
    QueueFull,
    UnexpectedReply,
    SessionChanged,
    OutOfDescriptors,
    Count
};

// True the first time it is called for `kind` in this process.
bool firstTime(Once kind);

}  // namespace pelx::win::detail

// Logs a warning the first time only, e.g. PELX_WIN_WARN_ONCE(Once::OtherUser, "uid %d", uid).
#define PELX_WIN_WARN_ONCE(kind, ...)             \
    do {                                          \
        if (::pelx::win::detail::firstTime(kind)) \
            qCWarning(lcWin, __VA_ARGS__);        \
    } while (0)
