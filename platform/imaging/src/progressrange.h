#pragma once
// Progress reporting inside the kit: an operation owns a range of the
// percentage scale and reports how far it got; nested steps take sub-ranges.

#include <cstdint>

#include "pelx/imaging/kitresult.h"

namespace pelx::imaging::detail {

// Calls the registered callback when the percentage changed. Returns
// kSuccess, or the callback's negative result (the operation must stop).
int reportPercent(int percent);

class ProgressRange {
public:
    constexpr ProgressRange(int from = 0, int to = 100) : from_(from), to_(to) {}
    int step(uint64_t done, uint64_t total) const;
    int begin() const { return reportPercent(from_); }
    int end() const { return reportPercent(to_); }
    ProgressRange sub(int fromPercent, int toPercent) const;

private:
    int from_;
    int to_;
};

// Row loops report every few rows so that the check stays cheap.
inline bool progressDue(int64_t row) {
    return (row & 31) == 0;
}

}  // namespace pelx::imaging::detail
