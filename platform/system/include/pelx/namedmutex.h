#pragma once
// Mutexes named within the user's session ("mvClientMutex", "mvRegMutex"),
// shared by every process of the session. Each is a lock file in the session
// directory, so the kernel releases it when its holder dies and no program is
// left waiting on a crashed one.
//
// Like a Windows mutex, a mutex is re-entrant for the thread that owns it: a
// nested lock only counts, and ownership ends with the matching last unlock.
// Threads of one process exclude each other as processes do. All NamedMutex
// objects of one name in a process share one owner and count, as Windows
// handles of one mutex do.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pelx/wintypes.h"

namespace pelx {

// Wait results with the values of the Windows wait functions.
enum class WaitResult : DWORD {
    Signaled = 0x00000000,  // the mutex is now owned by the calling thread
    TimedOut = 0x00000102,
    Failed = 0xFFFFFFFF,
};

// The "wait forever" time-out of the Windows wait functions.
inline constexpr DWORD kInfiniteWait = 0xFFFFFFFF;

class NamedMutex {
public:
    // Opens the mutex called `name` without taking it; it comes into being on
    // first use. Any name is allowed (it is escaped, never used as a path); a
    // "Local\" or "Global\" prefix is dropped since there is only the user's
    // session. Empty when the name is empty or the session directory cannot
    // be used; *error says why.
    static std::optional<NamedMutex> open(std::string_view name, std::string* error = nullptr);

    NamedMutex(NamedMutex&&) noexcept;
    NamedMutex& operator=(NamedMutex&&) noexcept;
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;
    ~NamedMutex();

    // Waits up to `timeout` (negative: forever) for ownership. True when the
    // calling thread owns the mutex afterwards; false on time-out or error.
    bool lock(std::chrono::milliseconds timeout);
    bool tryLock() { return lock(std::chrono::milliseconds(0)); }

    // WaitForSingleObject on the mutex: `timeoutMs` in milliseconds or
    // kInfiniteWait.
    WaitResult wait(DWORD timeoutMs);

    // Ends one level of ownership. False (nothing changes) when the calling
    // thread does not own the mutex, as ReleaseMutex fails for a non-owner.
    bool unlock();

    bool ownedByCurrentThread() const;
    // Nesting depth of the calling thread's ownership (0 when not the owner).
    unsigned lockCount() const;

    const std::string& name() const;

    struct State;

private:
    explicit NamedMutex(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

// Holds a named mutex for one scope. The product's rule for its shared state
// is "wait at most 5000 ms, then proceed anyway": construct, and carry on
// whether or not owns() is true; the destructor releases only what was got.
class NamedMutexLock {
public:
    NamedMutexLock(std::string_view name, std::chrono::milliseconds timeout);
    NamedMutexLock(NamedMutex& mutex, std::chrono::milliseconds timeout);
    NamedMutexLock(const NamedMutexLock&) = delete;
    NamedMutexLock& operator=(const NamedMutexLock&) = delete;
    ~NamedMutexLock();

    bool owns() const { return owns_; }
    void unlock();

private:
    std::optional<NamedMutex> own_;
    NamedMutex* mutex_ = nullptr;
    bool owns_ = false;
};

// The lock file that stands for the mutex `name` (for diagnostics and tests).
std::optional<std::string> namedMutexFileName(std::string_view name);

}  // namespace pelx
