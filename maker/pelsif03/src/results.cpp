/*
 * Parks the settings of closed dialogs in one process-wide table and gives out a number that fits
 * a message's lParam. storeResult adds an entry, while takeResult and dropResult first check that
 * the number is in range and then remove the entry it names. All three hold the table's mutex
 * while they touch it.
 */
#include "results.h"

#include <cstdint>
#include <deque>
#include <mutex>

namespace pelx::sif {
namespace {

constexpr size_t kMaxUnread = 64;

struct Entry {
    DWORD handle;
    DialogKind kind;
    ScanUISettings settings;
};

struct Table {
    std::mutex m;
    std::deque<Entry> entries;  // oldest first
    DWORD next = 0x51F00001;    // an unusual start: small numbers are likelier mistakes
};

// Built at the first call; C++ makes that safe when two threads come at once.
Table& table() {
    static Table t;
    return t;
}

// Without the range check a 64-bit value such as 1 << 40 would be cut to 0 by the cast.
bool asHandle(LPARAM value, DWORD* out) {
    if (value <= 0 || static_cast<uintmax_t>(value) > UINT32_MAX)
        return false;
    *out = static_cast<DWORD>(value);
    return true;
}

}  // namespace

LPARAM storeResult(DialogKind kind, const ScanUISettings& settings) {
    Table& t = table();
    std::lock_guard lk(t.m);
    if (t.next == 0)
        t.next = 1;  // after a wrap, still never 0
    const DWORD handle = t.next++;
    // Making room first keeps the table at 64 entries: the 65th result pushes out the first.
    if (t.entries.size() >= kMaxUnread)
        t.entries.pop_front();
    t.entries.push_back({handle, kind, settings});
    return static_cast<LPARAM>(handle);
}

std::optional<ScanUISettings> takeResult(LPARAM value, DialogKind kind) {
    DWORD handle;
    if (!asHandle(value, &handle))
        return std::nullopt;
    Table& t = table();
    std::lock_guard lk(t.m);
    for (auto it = t.entries.begin(); it != t.entries.end(); ++it) {
        if (it->handle != handle)
            continue;
        if (it->kind != kind)
            return std::nullopt;  // left for the right reader
        // Copied before the erase, which destroys the entry.
        const ScanUISettings s = it->settings;
        t.entries.erase(it);
        return s;
    }
    return std::nullopt;
}

void dropResult(LPARAM value) {
    DWORD handle;
    if (!asHandle(value, &handle))
        return;
    Table& t = table();
    std::lock_guard lk(t.m);
    std::erase_if(t.entries, [handle](const Entry& e) { return e.handle == handle; });
}

}  // namespace pelx::sif
