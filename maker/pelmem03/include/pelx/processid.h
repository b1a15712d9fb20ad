#pragma once
// A process named so that it stays recognisable: a process ID can be reused
// by a new process, the pair (ID, start time) cannot.

#include <sys/types.h>

#include <cstdint>

namespace pelx {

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
