#pragma once
// Who a process is and whether it still runs. A process ID can be reused by
// a new process; the pair (ID, start time) cannot. The one reader of
// /proc/<pid>/stat for every library.

#include <sys/types.h>

#include <cstdint>
#include <string_view>

namespace pelx {

// The fields of /proc/<pid>/stat that tell a process apart and say whether it
// has ended.
struct ProcessStat {
    char state = '?';        // R, S, D, Z (ended, not collected yet), X, ...
    uint64_t startTime = 0;  // clock ticks since boot
    bool ended() const { return state == 'Z' || state == 'X' || state == 'x'; }
};

// Parses the text of a stat file; false when it is cut short or malformed.
// The command name sits in parentheses and may itself hold blanks and
// parentheses: fields are counted from the last ')'.
bool parseProcessStat(std::string_view text, ProcessStat* out);
// Reads /proc/<pid>/stat; false when the process (or /proc) is not there.
bool readProcessStat(pid_t pid, ProcessStat* out);

struct ProcessId {
    int32_t pid = 0;
    uint64_t startTime = 0;  // in clock ticks since boot, 0 when unknown

    // This process.
    static ProcessId self();
    // The running process `pid`, or an empty one when there is none.
    static ProcessId of(pid_t pid);

    bool empty() const { return pid <= 0; }
    // True while the process runs; an ended process that has not been
    // collected by its parent yet counts as ended.
    bool isAlive() const;

    friend bool operator==(const ProcessId&, const ProcessId&) = default;
};

}  // namespace pelx
