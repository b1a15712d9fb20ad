#include "procstat.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pelx::win::detail {

uint64_t processStartTime(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char buf[1024];
    ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    buf[n] = '\0';
    // The command name may hold spaces and parentheses: fields follow the last ')'.
    char* p = std::strrchr(buf, ')');
    if (!p || p[1] != ' ')
        return 0;
    p += 2;
    const char state = *p;
    if (state == 'Z' || state == 'X' || state == 'x')
        return 0;
    // After the state come fields 4..; the start time is field 22.
    for (int field = 3; field < 22; ++field) {
        p = std::strchr(p, ' ');
        if (!p)
            return 0;
        ++p;
    }
    return std::strtoull(p, nullptr, 10);
}

bool pidExists(pid_t pid) {
    if (pid <= 0)
        return false;
    return ::kill(pid, 0) == 0;  // EPERM: the pid now belongs to another user
}

bool processAlive(pid_t pid, uint64_t startTime) {
    if (pid <= 0)
        return false;
    const uint64_t now = processStartTime(pid);
    return now != 0 && now == startTime;
}

}  // namespace pelx::win::detail
