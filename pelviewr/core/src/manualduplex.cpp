#include "pelx/viewer/manualduplex.h"

namespace pelx::viewer {

std::optional<std::vector<int>> manualDuplexOrder(int fronts, int backs, bool backsReversed) {
    if (fronts < 0 || backs < 0 || (backs != fronts && backs != fronts - 1))
        return std::nullopt;
    std::vector<int> order;
    order.reserve(std::size_t(fronts + backs));
    for (int sheet = 0; sheet < fronts; ++sheet) {
        order.push_back(sheet);
        if (sheet >= backs)
            continue;  // the last sheet without its back
        // Reversed, the backs run from the last sheet that has one down to
        // the first.
        const int scanned = backsReversed ? backs - 1 - sheet : sheet;
        order.push_back(fronts + scanned);
    }
    return order;
}

}  // namespace pelx::viewer
