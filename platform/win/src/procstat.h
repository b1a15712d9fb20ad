#pragma once
// Whether the process that made a table entry still runs. A pid alone can be
// reused, so entries also keep the process's start time.

#include <signal.h>
#include <sys/types.h>

#include <cstdint>

#include "pelx/processid.h"

namespace pelx::win::detail {

// Start time of a process in clock ticks since boot; 0 when it is gone or a
// zombie.
inline uint64_t processStartTime(pid_t pid) {
    ProcessStat st;
    return readProcessStat(pid, &st) && !st.ended() ? st.startTime : 0;
}

// Cheap test without the start time: the pid exists (it may be a zombie).
inline bool pidExists(pid_t pid) {
    return pid > 0 && ::kill(pid, 0) == 0;  // EPERM: the pid now belongs to another user
}

// The pid runs and started at `startTime`.
inline bool processAlive(pid_t pid, uint64_t startTime) {
    const uint64_t now = processStartTime(pid);
    return now != 0 && now == startTime;
}

}  // namespace pelx::win::detail
