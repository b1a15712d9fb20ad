#include "writablerange.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <string>

namespace pelx::utils {

// The kernel's map of this process, in address order: the range is writable
// when writable mappings cover it without a gap.
bool writableInMaps(std::uintptr_t begin, std::uintptr_t end) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    std::uintptr_t covered = begin;
    while (std::getline(maps, line)) {
        std::uintptr_t lo = 0, hi = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " %4s", &lo, &hi, perms) != 3)
            continue;
        if (hi <= covered)
            continue;
        if (lo > covered || perms[1] != 'w')
            return false;
        covered = hi;
        if (covered >= end)
            return true;
    }
    return false;
}

// Probes one byte of every page through the kernel: it is read and written
// back unchanged, and the kernel refuses both where the page does not allow
// them. Empty when the probe itself is not available (then the map decides).
std::optional<bool> writableByProbe(std::uintptr_t begin, std::uintptr_t end) {
    static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    constexpr std::size_t kBatch = 256;
    std::uintptr_t at = begin;
    while (at < end) {
        iovec remote[kBatch];
        unsigned char bytes[kBatch];
        iovec local[kBatch];
        std::size_t n = 0;
        for (; n < kBatch && at < end; ++n) {
            remote[n] = {reinterpret_cast<void*>(at), 1};
            local[n] = {&bytes[n], 1};
            at = (at / page + 1) * page;
        }
        const pid_t self = ::getpid();
        const ssize_t got = ::process_vm_readv(self, local, n, remote, n, 0);
        if (got < 0 && (errno == ENOSYS || errno == EPERM))
            return std::nullopt;
        if (got != static_cast<ssize_t>(n))
            return false;
        const ssize_t put = ::process_vm_writev(self, local, n, remote, n, 0);
        if (put < 0 && (errno == ENOSYS || errno == EPERM))
            return std::nullopt;
        if (put != static_cast<ssize_t>(n))
            return false;
    }
    return true;
}

}  // namespace pelx::utils
