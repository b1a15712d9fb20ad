#pragma once
// Holds "mvRegMutex" for a scope: waits at most 5000 ms, then goes on anyway.

#include "pelx/namedmutex.h"

namespace pelx::config {

class RegMutexHold {
public:
    RegMutexHold();
    ~RegMutexHold();
    RegMutexHold(const RegMutexHold&) = delete;
    RegMutexHold& operator=(const RegMutexHold&) = delete;

private:
    pelx::NamedMutexLock lock_;
};

}  // namespace pelx::config
