/*
 * Applies one row of an image parameter table to the device and can take it back. A session reads
 * the current values through the access functions it is given and writes the standard row at once.
 * It then ends with accept, which writes the chosen row, or with cancel, which restores what was
 * read. Column i of a row belongs to parameter kFirstTableParameter + i.
 */
#include "pelx/device/parametertable.h"

namespace pelx::device {
namespace {

// Levels 0-5, the standard row, levels 7-12.
constexpr std::array<TableRow, kLevelCount> kRows = {{
    {69, 75, 84, 100, 110, 135, 88, 96, 108, 152, 168, 203, 88, 96, 108, 152, 168, 203},
    {65, 71, 75, 95, 101, 118, 84, 92, 103, 145, 161, 195, 84, 92, 103, 145, 161, 195},
    {61, 63, 70, 90, 98, 120, 80, 88, 98, 138, 153, 185, 80, 88, 98, 138, 153, 185},
    {57, 62, 69, 91, 100, 120, 76, 83, 93, 131, 144, 175, 76, 83, 93, 131, 144, 175},
    {54, 58, 65, 87, 99, 115, 73, 79, 89, 125, 138, 167, 73, 79, 89, 125, 138, 167},
    {50, 54, 60, 83, 91, 110, 68, 75, 83, 114, 125, 147, 69, 75, 84, 117, 129, 157},
    {46, 49, 55, 76, 83, 100, 65, 70, 79, 115, 120, 145, 65, 70, 79, 110, 121, 147},
    {41, 45, 50, 68, 75, 90, 61, 66, 74, 103, 113, 140, 61, 66, 74, 103, 113, 137},
    {38, 41, 46, 62, 68, 82, 57, 63, 70, 96, 108, 132, 57, 62, 69, 96, 106, 128},
    {34, 37, 40, 55, 60, 71, 53, 58, 64, 89, 98, 118, 53, 58, 64, 89, 98, 118},
    {30, 32, 35, 47, 52, 61, 49, 53, 59, 82, 90, 108, 49, 53, 59, 82, 90, 108},
    {26, 28, 30, 40, 43, 51, 45, 49, 54, 74, 82, 98, 45, 49, 54, 74, 82, 98},
    {22, 24, 26, 34, 37, 43, 41, 45, 50, 68, 75, 90, 41, 45, 50, 68, 75, 90},
}};

}  // namespace

const TableRow& tableRow(int level) {
    // A level outside the table falls back to the standard row, which keeps the index below in
    // bounds: -1 and kLevelCount both end up as kStandardLevel.
    if (level < 0 || level >= kLevelCount)
        level = kStandardLevel;
    return kRows[static_cast<size_t>(level)];
}

ParameterTableSession::ParameterTableSession(ParameterAccess access) : access_(std::move(access)) {
    // The old values are read before the first write; in the other order cancel would put back the
    // standard row.
    for (size_t i = 0; i < kTableColumns; ++i)
        saved_[i] = access_.get(kFirstTableParameter + static_cast<DWORD>(i));
    write(tableRow(kStandardLevel));
}

// An empty level means the standard row, the same one the constructor wrote.
void ParameterTableSession::accept(std::optional<int> level) {
    write(tableRow(level.value_or(kStandardLevel)));
}

// Only what was read goes back: a parameter that could not be read keeps
// what the device has, rather than a made-up value.
void ParameterTableSession::cancel() {
    for (size_t i = 0; i < kTableColumns; ++i)
        if (saved_[i])
            access_.set(kFirstTableParameter + static_cast<DWORD>(i), *saved_[i]);
}

void ParameterTableSession::write(const TableRow& row) {
    for (size_t i = 0; i < kTableColumns; ++i)
        access_.set(kFirstTableParameter + static_cast<DWORD>(i), row[i]);
}

}  // namespace pelx::device
