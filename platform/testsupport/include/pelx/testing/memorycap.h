#pragma once
// Runs a check in a child process whose address space may grow only a little,
// so that a large allocation fails there as it would on a machine out of
// memory.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <functional>

namespace pelx::testing {

// Whether allocation failures can be provoked: the sanitizers reserve address
// space of their own and report instead of throwing.
inline constexpr bool kCanCapMemory =
#if defined(__SANITIZE_ADDRESS__)
    false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    false;
#else
    true;
#endif
#else
    true;
#endif

// The child's exit code (what `check` answers); -1 when it died (an uncaught
// exception aborts it), 125 when the cap could not be set.
inline int runWithMemoryCap(std::size_t headroom, const std::function<int()>& check) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(20);  // never outlive the test
        unsigned long pages = 0;
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        if (!statm || std::fscanf(statm, "%lu", &pages) != 1)
            ::_exit(125);
        std::fclose(statm);
        const rlim_t cap = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + headroom;
        const rlimit limit{cap, cap};
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(125);
        ::_exit(check());
    }
    if (child < 0)
        return -1;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

}  // namespace pelx::testing
