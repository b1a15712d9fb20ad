#pragma once
// Manual duplex: the fronts of a stack are scanned, the user turns the stack
// over and puts it back, and the backs are scanned. The backs then arrive in
// reverse order (the last sheet's back first); interleaving puts every back
// after its front.

#include <optional>
#include <vector>

namespace pelx::viewer {

// The page order of the document as indices into the scanned pages: 0 ..
// fronts-1 are the fronts as scanned, fronts .. fronts+backs-1 the backs as
// scanned. backs == fronts: every sheet has a back. backs == fronts - 1: the
// last sheet's back is missing (a blank back left out, or an odd page count),
// so the first back scanned belongs to the sheet before it. Any other count
// means sheets went missing or were added: nullopt, and the caller asks the
// user. backsReversed is false for a feeder that delivers the turned stack
// face-up, in front order.
std::optional<std::vector<int>> manualDuplexOrder(int fronts, int backs, bool backsReversed = true);

// The same applied to the pages themselves.
template <typename Page>
std::optional<std::vector<Page>> interleaveDuplex(const std::vector<Page>& fronts,
                                                  const std::vector<Page>& backs,
                                                  bool backsReversed = true) {
    const auto order = manualDuplexOrder(int(fronts.size()), int(backs.size()), backsReversed);
    if (!order)
        return std::nullopt;
    std::vector<Page> pages;
    pages.reserve(order->size());
    for (int i : *order)
        pages.push_back(i < int(fronts.size()) ? fronts[std::size_t(i)]
                                               : backs[std::size_t(i) - fronts.size()]);
    return pages;
}

}  // namespace pelx::viewer
