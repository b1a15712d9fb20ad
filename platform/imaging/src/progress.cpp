#include "pelx/imaging/progress.h"

#include "progressrange.h"

#include <algorithm>

namespace pelx::imaging {
namespace {

// The kit runs on the user-interface thread only, like the programs using it.
ProgressCallback& callbackSlot() {
    static ProgressCallback callback;
    return callback;
}
int lastPercent = -1;

}  // namespace

void setProgressCallback(ProgressCallback callback) {
    callbackSlot() = std::move(callback);
    lastPercent = -1;
}

bool hasProgressCallback() {
    return static_cast<bool>(callbackSlot());
}

namespace detail {

int reportPercent(int percent) {
    if (!callbackSlot())
        return kSuccess;
    percent = std::clamp(percent, 0, 100);
    if (percent == lastPercent)
        return kSuccess;
    lastPercent = percent;
    // A copy, so that the callback may replace itself while it runs.
    ProgressCallback callback = callbackSlot();
    int result = callback(percent);
    return result < 0 ? result : kSuccess;
}

int ProgressRange::step(uint64_t done, uint64_t total) const {
    if (!hasProgressCallback())
        return kSuccess;
    if (total == 0)
        total = 1;
    done = std::min(done, total);
    int percent = from_ + int((uint64_t(to_ - from_) * done) / total);
    return reportPercent(percent);
}

ProgressRange ProgressRange::sub(int fromPercent, int toPercent) const {
    int span = to_ - from_;
    return ProgressRange(from_ + span * fromPercent / 100, from_ + span * toPercent / 100);
}

}  // namespace detail
}  // namespace pelx::imaging
