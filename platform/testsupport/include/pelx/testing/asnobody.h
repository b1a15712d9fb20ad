#pragma once
// Runs a check as an unprivileged user (uid and gid 65534), so that a test run
// as root still sees permissions the way a user does.

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace pelx::testing {

inline constexpr uid_t kNobody = 65534;

// Forks; the child drops to uid 65534 with `sessionDir` (made and handed to
// that user) as its session directory, and exits with what `check` answers.
// The parent gets that exit code; 125 means the child could not drop its
// rights, -1 that it did not exit normally. Directories the child must pass
// through need the search bit for others.
inline int runAsNobody(const std::filesystem::path& sessionDir, const std::function<int()>& check) {
    std::filesystem::create_directories(sessionDir);
    if (::chown(sessionDir.c_str(), kNobody, kNobody) != 0 ||
        ::chmod(sessionDir.c_str(), 0700) != 0)
        return 125;
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(20);  // never outlive the test
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(125);
        ::setenv("PELX_SESSION_DIR", sessionDir.c_str(), 1);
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
