#pragma once
// The scanner's image parameter table: one row of 18 values per level,
// written to device parameters 270-287. Choosing a level first writes the
// standard row; OK writes the chosen level's row, Cancel puts back what the
// parameters held before, and only what could be read.

#include <array>
#include <functional>
#include <optional>

#include "pelx/wintypes.h"

namespace pelx::device {

constexpr DWORD kFirstTableParameter = 270;
constexpr size_t kTableColumns = 18;
constexpr int kStandardLevel = 6, kLevelCount = 13;
using TableRow = std::array<LONG, kTableColumns>;

// The row of a level (0-12); the standard row for level 6 and any other.
const TableRow& tableRow(int level);

struct ParameterAccess {
    std::function<std::optional<LONG>(DWORD)> get;  // empty when not read
    std::function<void(DWORD, LONG)> set;
};

class ParameterTableSession {
public:
    // Saves the current values and writes the standard row.
    explicit ParameterTableSession(ParameterAccess access);
    void accept(std::optional<int> level);
    void cancel();

private:
    void write(const TableRow& row);
    ParameterAccess access_;
    std::array<std::optional<LONG>, kTableColumns> saved_{};
};

}  // namespace pelx::device
