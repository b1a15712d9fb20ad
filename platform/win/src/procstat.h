#pragma once
// Whether the process that made a table entry still runs. A pid alone can be
// reused, so entries also keep the process's start time.

#include <sys/types.h>

#include <cstdint>

namespace pelx::win::detail {

// Start time of a process in clock ticks since boot; 0 when it is gone or a
// zombie.
uint64_t processStartTime(pid_t pid);

// Cheap test without the start time: the pid exists (it may be a zombie).
bool pidExists(pid_t pid);

// The pid runs and started at `startTime`.
bool processAlive(pid_t pid, uint64_t startTime);

}  // namespace pelx::win::detail
