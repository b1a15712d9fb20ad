/*
 * Identifies a process by its ID and start time, read from its stat file, and falls back on signal
 * 0 when that file cannot be read. ProcessId::of takes the snapshot; isAlive later compares it
 * with what runs under the same ID now, so a reused ID does not pass for the old process.
 */
#include "pelx/processid.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>

namespace pelx {

bool parseProcessStat(std::string_view text, ProcessStat* out) {
    const size_t close = text.rfind(')');
    if (close == std::string_view::npos)
        return false;
    std::string_view rest = text.substr(close + 1);
    // Field 3 is the state, field 22 the start time.
    ProcessStat st;
    // The text after the last ')' follows field 2, so the first token met raises this to 3, the
    // state.
    int field = 2;
    while (!rest.empty()) {
        const size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos)
            break;
        rest.remove_prefix(start);
        const size_t end = std::min(rest.find(' '), rest.size());
        const std::string_view token = rest.substr(0, end);
        rest.remove_prefix(end);
        ++field;
        if (field == 3) {
            st.state = token[0];
        } else if (field == 22) {
            auto [p, ec] = std::from_chars(token.data(), token.data() + token.size(), st.startTime);
            // When the start time ends the line, its token keeps the newline: "5\n" is accepted,
            // "5x" is refused. *out is written only after this check.
            if (ec != std::errc() || (p != token.data() + token.size() && *p != '\n'))
                return false;
            *out = st;
            return true;
        }
    }
    return false;
}

bool readProcessStat(pid_t pid, ProcessStat* out) {
    if (pid <= 0)
        return false;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[1024];
    ssize_t n;
    do {
        n = ::read(fd, buf, sizeof buf);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    return n > 0 && parseProcessStat(std::string_view(buf, static_cast<size_t>(n)), out);
}

ProcessId ProcessId::self() {
    // A forked child inherits this cached value, hence the comparison with the current ID below.
    static const ProcessId me = of(::getpid());
    // A forked child must not pass for its parent.
    if (me.pid == ::getpid())
        return me;
    return of(::getpid());
}

ProcessId ProcessId::of(pid_t pid) {
    if (pid <= 0)
        return {};
    ProcessStat st;
    if (readProcessStat(pid, &st)) {
        if (st.ended())
            return {};
        return {pid, st.startTime};
    }
    // Signal 0 delivers nothing and just tests for existence; EPERM means the process exists but
    // may not be signalled. Its start time stays 0, unknown.
    if (::kill(pid, 0) == 0 || errno == EPERM)
        return {pid, 0};
    return {};
}

bool ProcessId::isAlive() const {
    if (pid <= 0)
        return false;
    if (::kill(pid, 0) != 0 && errno != EPERM)
        return false;
    ProcessStat st;
    if (!readProcessStat(pid, &st))
        return true;  // no /proc: the signal test must do
    if (st.ended())
        return false;
    // An unknown start time matches whatever process now has the ID.
    return startTime == 0 || st.startTime == startTime;
}

}  // namespace pelx
