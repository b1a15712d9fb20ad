#include "pelx/processid.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace pelx {
namespace {

struct StatFields {
    char state = '?';
    uint64_t startTime = 0;
};

// Reads state and start time from /proc/<pid>/stat. The command name sits in
// parentheses and may itself hold blanks and parentheses: fields are counted
// from the last ')'.
bool readStat(pid_t pid, StatFields* out) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* f = std::fopen(path, "re");
    if (!f)
        return false;
    char buf[1024];
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    char* p = std::strrchr(buf, ')');
    if (!p)
        return false;
    ++p;
    // Field 3 is the state, field 22 the start time.
    int field = 2;
    char* save = nullptr;
    for (char* tok = strtok_r(p, " ", &save); tok; tok = strtok_r(nullptr, " ", &save)) {
        ++field;
        if (field == 3)
            out->state = tok[0];
        if (field == 22) {
            out->startTime = std::strtoull(tok, nullptr, 10);
            return true;
        }
    }
    return false;
}

}  // namespace

ProcessId ProcessId::self() {
    static const ProcessId me = of(::getpid());
    // A forked child must not pass for its parent.
    if (me.pid == ::getpid())
        return me;
    return of(::getpid());
}

ProcessId ProcessId::of(pid_t pid) {
    if (pid <= 0)
        return {};
    StatFields st;
    if (readStat(pid, &st)) {
        if (st.state == 'Z' || st.state == 'X')
            return {};
        return {pid, st.startTime};
    }
    if (::kill(pid, 0) == 0 || errno == EPERM)
        return {pid, 0};
    return {};
}

bool ProcessId::isAlive() const {
    if (pid <= 0)
        return false;
    if (::kill(pid, 0) != 0 && errno != EPERM)
        return false;
    StatFields st;
    if (!readStat(pid, &st))
        return true;  // no /proc: the signal test must do
    if (st.state == 'Z' || st.state == 'X')
        return false;
    return startTime == 0 || st.startTime == startTime;
}

}  // namespace pelx
