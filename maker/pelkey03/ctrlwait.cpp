/*
 * Polls a key test every 10 ms on the caller's clock until it turns false or the limit has passed.
 */
#include "pelkey03.h"

namespace pelkey {

bool WaitForCtrlRelease(const std::function<bool()>& ctrlDown, const WaitClock& clock,
                        std::chrono::milliseconds limit) {
    const auto start = clock.now();
    while (ctrlDown()) {
        if (clock.now() - start >= limit)
            return false;
        clock.sleep(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace pelkey
