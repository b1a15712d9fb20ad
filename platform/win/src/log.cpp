/*
 * Exchanges one atomic flag per kind, so among racing threads a single caller gets true.
 */
#include "log.h"

#include <array>
#include <atomic>

Q_LOGGING_CATEGORY(lcWin, "pelx.win")

namespace pelx::win::detail {

bool firstTime(Once kind) {
    static std::array<std::atomic<bool>, static_cast<size_t>(Once::Count)> seen{};
    return !seen[static_cast<size_t>(kind)].exchange(true);
}

}  // namespace pelx::win::detail
