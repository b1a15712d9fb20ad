#pragma once
// The session's window table: one fixed-size record per live window of any
// process, in a file mapped by every process of the session. Changes are made
// under a lock file; IsWindow-style lookups read one atomic word without it.
// Entries of processes that died are reclaimed by the next process that
// scans the table.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pelx/filelock.h"
#include "pelx/wintypes.h"

namespace pelx::win::detail {

// State bits of an entry.
constexpr uint32_t kFlagVisible = 0x1;
constexpr uint32_t kFlagDisabled = 0x2;
constexpr uint32_t kFlagIconic = 0x4;

struct TableEntry {
    HWND hwnd = 0;
    uint32_t pid = 0;
    uint32_t tid = 0;
    HWND parent = 0;
    HWND owner = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    uint32_t flags = 0;
    uint64_t seq = 0;  // creation order in the session
    std::string className;
    std::string title;
};

class WindowTable {
public:
    static constexpr uint32_t kSlots = 4096;  // slot 0 is never used
    static constexpr size_t kClassMax = 127;
    static constexpr size_t kTitleMax = 255;

    // Opens (creating when missing) the table file in `dir`.
    static std::unique_ptr<WindowTable> open(const std::filesystem::path& dir, std::string* error);
    ~WindowTable();

    // Adds an entry of this process; returns its new handle, 0 when full.
    HWND add(const TableEntry& entry, uint64_t* seq = nullptr);
    void remove(HWND hwnd);
    // Removes every entry of this process (pid) without a lock-free reader
    // ever seeing half of one.
    void removeAllOfProcess(pid_t pid);

    // Lock-free: the owner's pid of a live entry, 0 when none. Dead owners
    // count as none.
    uint32_t ownerOf(HWND hwnd) const;
    // The process a message for `hwnd` goes to, without asking whether it
    // still runs: a dead one shows when its socket refuses the message.
    uint32_t routeOf(HWND hwnd) const;
    bool lookup(HWND hwnd, uint32_t* pid, uint32_t* tid, uint32_t* flags) const;
    void setFlags(HWND hwnd, uint32_t set, uint32_t clear);

    std::optional<TableEntry> get(HWND hwnd) const;
    void setTitle(HWND hwnd, std::string_view title);
    void setRelations(HWND hwnd, HWND parent, HWND owner, DWORD style, DWORD exStyle);

    // Every live entry in creation order; entries of dead processes are
    // reclaimed on the way (and their sockets removed by `onDeadProcess`).
    std::vector<TableEntry> snapshot(void (*onDeadProcess)(pid_t, void*) = nullptr,
                                     void* context = nullptr);
    size_t usedSlots() const;  // counts entries whether their owner lives or not

    // Bytes of one record in the file; fixed.
    static size_t recordSize();

    struct Header;  // the file's layout
    struct Slot;

private:
    WindowTable() = default;
    std::optional<FileLock> lock() const;
    Slot* slot(uint32_t index) const;
    Slot* find(HWND hwnd) const;
    void sweepLocked(void (*onDeadProcess)(pid_t, void*), void* context);

    // Processes seen alive with their start time, and when: a pid that still
    // exists is taken to be the same process for a moment before /proc is
    // read again.
    struct Verified {
        uint64_t startTime;
        std::chrono::steady_clock::time_point at;
    };
    bool aliveCached(uint32_t pid, uint64_t startTime);
    std::unordered_map<uint32_t, Verified> verified_;

    std::filesystem::path lockPath_;
    void* map_ = nullptr;
    size_t mapSize_ = 0;
    Header* header_ = nullptr;
    uint64_t ownStart_ = 0;
};

}  // namespace pelx::win::detail
