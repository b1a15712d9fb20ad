/*
 * Starts programs with posix_spawn, waits for them, and translates between Windows conventions and
 * argument vectors. Every start ends in spawnProcess(): spawnCommandLine() first splits a Windows
 * command line, and shellExecute() either runs an executable file or passes its target to
 * openWithDesktop(). Failures travel back as an errno value in SpawnResult, which
 * toWinExecResult() maps to the Windows codes. A child must be collected exactly once, by
 * waitForProcess() or, for detached starts, by a background thread.
 */
#include "pelx/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

#include "pelx/text.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono;

namespace pelx {
namespace {

// A child nobody waits for is collected by a small thread of its own as soon
// as it ends, so it never lingers as a zombie.
void reapInBackground(pid_t pid) {
    // The thread works on its own copy of the pid because it outlives this call. It takes the exit
    // status, which is why a detached child cannot be waited for elsewhere.
    std::thread([pid] {
        int status = 0;
        // A signal may interrupt the wait; giving up then would leave the child a zombie.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

// pid keeps its default of -1, so started() is false even when the error is 0.
SpawnResult failure(int error, std::string message) {
    SpawnResult r;
    r.error = error;
    r.message = std::move(message);
    return r;
}

// The caller's environment with `extra` set over it.
std::vector<std::string> buildEnvironment(
    const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        std::string_view name = entry.substr(0, entry.find('='));
        // An inherited entry that is overridden is left out, so the program does not see both
        // values: with LANG=C in `extra`, "LANG=de_DE" is dropped and "LANG=C" is appended below.
        bool replaced = std::any_of(extra.begin(), extra.end(),
                                    [&](const auto& kv) { return kv.first == name; });
        if (!replaced)
            env.emplace_back(entry);
    }
    for (const auto& [name, value] : extra)
        env.push_back(name + "=" + value);
    return env;
}

// Builds the null-terminated array that the spawn calls expect. The pointers lead into `strings`,
// which must stay alive and unchanged until the spawn call has returned.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (auto& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// A process descriptor that becomes readable when the process ends, or -1
// where the kernel has none.
int openPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    // Gives -1 as well when the running kernel lacks the call or the process is gone;
    // waitForProcess() then polls with short sleeps.
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Reads the state letter from /proc. An unreadable entry counts as not a zombie.
bool isZombie(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    // The program name stands in parentheses and may itself contain ')', so the last one is
    // sought. In "12 (a) b) Z 1" the state is two characters after it.
    size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

bool isLocalPath(std::string_view target) {
    // "scheme:..." with a scheme of two or more characters is a URL; a single
    // letter would be a drive and is not one.
    size_t colon = target.find(':');
    if (colon == std::string_view::npos || colon < 2)
        return true;
    // A character that no scheme may hold makes it a path: "/tmp/a:b" is local because of its '/',
    // while "mailto:x" is a URL.
    for (char c : target.substr(0, colon))
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'))
            return true;
    return false;
}

}  // namespace

UINT SpawnResult::toWinExecResult() const {
    if (started())
        return winexec::kStarted;
    switch (error) {
        case ENOENT:
            return winexec::kFileNotFound;
        case ENOTDIR:
            return winexec::kPathNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
            return winexec::kAccessDenied;
        case ENOMEM:
        case E2BIG:
            return winexec::kOutOfMemory;
        case ENOEXEC:
        case ELIBBAD:
            return winexec::kBadFormat;
        case 0:
            // shellExecute() reports a verb it does not know with error 0.
            return winexec::kNoAssociation;  // refused before anything was tried
        default:
            return winexec::kOutOfResources;
    }
}

SpawnResult spawnProcess(std::span<const std::string> argv, const SpawnOptions& options) {
    if (argv.empty() || argv[0].empty())
        return failure(ENOENT, "no program to start");
    if (!options.workingDirectory.empty()) {
        std::error_code ec;
        // Checked up front so that a missing directory is reported as ENOTDIR with its own
        // message; the spawn call's error would not tell it from a missing program.
        if (!fs::is_directory(options.workingDirectory, ec))
            return failure(ENOTDIR, "cannot start " + argv[0] + ": the working directory " +
                                        options.workingDirectory.string() + " does not exist");
    }

    // Copies are needed because the spawn calls take pointers to non-const characters.
    std::vector<std::string> args(argv.begin(), argv.end());
    std::vector<char*> argp = pointers(args);
    std::vector<std::string> env = buildEnvironment(options.environment);
    std::vector<char*> envp = pointers(env);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    if (!options.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
    // Only stdin, stdout and stderr pass on: a lock or socket descriptor that
    // leaked into a child would outlive this process (a named mutex would stay
    // held by the child).
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The new program starts with no blocked signals and default handlers,
    // whatever this process (or its GUI toolkit) has set up.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // The signal mask and default handlers set above take effect only through these flags.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const bool search = options.searchPath && argv[0].find('/') == std::string::npos;
    pid_t pid = -1;
    int rc = search
                 ? ::posix_spawnp(&pid, args[0].c_str(), &actions, &attr, argp.data(), envp.data())
                 : ::posix_spawn(&pid, args[0].c_str(), &actions, &attr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The spawn calls return the error number themselves instead of setting errno, and `pid` is
    // meaningful only when they return 0.
    if (rc != 0)
        return failure(rc, "cannot start " + argv[0] + ": " + std::strerror(rc));

    if (options.detached)
        reapInBackground(pid);
    SpawnResult r;
    r.pid = pid;
    return r;
}

SpawnResult spawnCommandLine(std::string_view commandLine, const SpawnOptions& options) {
    std::vector<std::string> argv = splitWindowsCommandLine(commandLine, true);
    std::string_view line = pelx::trimLeading(commandLine, " \t");
    std::error_code ec;
    // Only an unquoted first word with a '/' that names no regular file is examined further; a
    // bare name is left to the PATH search.
    if (!argv.empty() && line.substr(0, 1) != "\"" && argv[0].find('/') != std::string::npos &&
        !fs::is_regular_file(argv[0], ec)) {
        // An unquoted path with blanks: the first prefix up to a blank that is
        // a program file is the program, the rest its arguments.
        for (size_t blank = line.find_first_of(" \t"); blank != std::string_view::npos;
             blank = line.find_first_of(" \t", blank + 1)) {
            std::string candidate(line.substr(0, blank));
            // A quote ends the search, since from there on blanks may belong to a quoted argument.
            if (candidate.find('"') != std::string::npos)
                break;
            if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) {
                // The rest has no program name, so its first word follows the argument rules for
                // backslashes. If no prefix fits, the first split stands and spawnProcess()
                // reports the failure.
                argv = splitWindowsCommandLine(line.substr(blank), false);
                argv.insert(argv.begin(), std::move(candidate));
                break;
            }
        }
    }
    return spawnProcess(argv, options);
}

ProcessExit waitForProcess(pid_t pid, milliseconds timeout) {
    ProcessExit result;
    // waitpid() would take 0 or a negative number for a group of children or any child, and could
    // collect the wrong one.
    if (pid <= 0)
        return result;
    const auto deadline = steady_clock::now() + timeout;
    int pidFd = openPidFd(pid);
    auto pause = microseconds(500);
    for (;;) {
        int status = 0;
        // The child is checked before the time-out, so a time-out of 0 still collects one that has
        // already ended.
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (WIFSIGNALED(status)) {
                result.status = ProcessExit::Status::Signaled;
                result.code = WTERMSIG(status);
            } else {
                result.status = ProcessExit::Status::Exited;
                result.code = WEXITSTATUS(status);
            }
            break;
        }
        if (r < 0 && errno != EINTR)
            break;  // not our child (or already collected)
        auto left = timeout.count() < 0
                        ? milliseconds(-1)
                        : duration_cast<milliseconds>(deadline - steady_clock::now());
        if (timeout.count() >= 0 && left.count() <= 0) {
            result.status = ProcessExit::Status::TimedOut;
            break;
        }
        if (pidFd >= 0) {
            // The result of poll() is not needed: whether it woke for the end, a signal or the
            // time limit, the loop asks waitpid() again. poll() takes an int, so a longer wait is
            // cut to 2^30 ms and continued in the next round.
            pollfd p{pidFd, POLLIN, 0};
            ::poll(&p, 1,
                   left.count() < 0 ? -1
                                    : static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
        } else {
            std::this_thread::sleep_for(timeout.count() < 0 ? pause
                                                            : std::min<microseconds>(pause, left));
            // Sleeps double from 0.5 ms (1, 2, 4, 8, 16) up to 20 ms: a short-lived child is
            // noticed quickly and a long wait costs little.
            pause = std::min<microseconds>(pause * 2, milliseconds(20));
        }
    }
    if (pidFd >= 0)
        ::close(pidFd);
    return result;
}

bool isProcessRunning(pid_t pid) {
    // kill() with 0 or a negative number would address process groups instead of one process.
    if (pid <= 0)
        return false;
    // An ended child of ours is seen without collecting it.
    siginfo_t info{};
    // The call also succeeds when the child has not ended yet; si_pid then stays 0. For a process
    // that is not our child it fails, and the checks below decide.
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
        return info.si_pid == 0;
    // Signal 0 only tests for existence. EPERM means that the process exists but belongs to
    // someone else.
    if (::kill(pid, 0) != 0 && errno != EPERM)
        return false;
    // A zombie still answers kill() until its parent collects it, but it has ended.
    return !isZombie(pid);
}

std::vector<std::string> splitWindowsCommandLine(std::string_view line, bool firstIsProgram) {
    std::vector<std::string> args;
    size_t i = 0;
    const size_t n = line.size();
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };

    if (firstIsProgram) {
        while (i < n && isBlank(line[i]))
            ++i;
        if (i < n) {
            // The program name: quotes group and vanish, backslashes are literal.
            std::string program;
            bool quoted = false;
            for (; i < n; ++i) {
                char c = line[i];
                if (c == '"') {
                    // A quote only toggles grouping, so "/opt/my apps"/viewer becomes the single
                    // name /opt/my apps/viewer. An unclosed quote groups to the end of the line.
                    quoted = !quoted;
                } else if (isBlank(c) && !quoted) {
                    break;
                } else {
                    program += c;
                }
            }
            args.push_back(std::move(program));
        }
    }

    for (;;) {
        while (i < n && isBlank(line[i]))
            ++i;
        if (i >= n)
            break;
        // The argument is stored even if it stays empty, so a lone "" on the command line arrives
        // as an empty argument.
        std::string arg;
        bool quoted = false;
        while (i < n) {
            char c = line[i];
            if (c == '\\') {
                size_t slashes = 0;
                while (i < n && line[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                if (i < n && line[i] == '"') {
                    // Three backslashes and a quote give one backslash and a literal quote; four
                    // and a quote give two backslashes, and the quote then groups.
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                    // An even count leaves the quote for the next round.
                } else {
                    arg.append(slashes, '\\');
                }
            } else if (c == '"') {
                // Inside quotes a doubled quote is one literal quote and grouping goes on: "a""b"
                // becomes a"b.
                if (quoted && i + 1 < n && line[i + 1] == '"') {
                    arg += '"';  // "" inside quotes
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else if (isBlank(c) && !quoted) {
                break;
            } else {
                arg += c;
                ++i;
            }
        }
        args.push_back(std::move(arg));
    }
    return args;
}

SpawnResult openWithDesktop(std::string_view target) {
    if (target.empty())
        return failure(ENOENT, "nothing to open");
    if (isLocalPath(target)) {
        std::error_code ec;
        if (!fs::exists(fs::path(target), ec))
            return failure(ENOENT, "cannot open " + std::string(target) + ": no such file");
    }
    const std::string argv[] = {"xdg-open", std::string(target)};
    SpawnOptions options;
    // The result tells only whether xdg-open started, not whether it could open the target.
    options.detached = true;
    return spawnProcess(argv, options);
}

SpawnResult shellExecute(std::string_view verb, std::string_view file, std::string_view parameters,
                         std::string_view directory) {
    if (file.empty())
        return failure(ENOENT, "nothing to open");
    fs::path path(file);
    std::error_code ec;
    // A relative file is first looked for from the current directory and only then placed under
    // `directory`: a missing "a.pdf" with "/docs" becomes "/docs/a.pdf". URLs stay as they are.
    if (isLocalPath(file) && !path.is_absolute() && !directory.empty() && !fs::exists(path, ec))
        path = fs::path(directory) / path;

    const bool open = verb.empty() || pelx::equalsNoCase(verb, "open");
    // The regular-file test is needed because access() with X_OK also succeeds for folders that
    // may be entered. An executable with the verb "explore" goes to the desktop's handler.
    if (isLocalPath(file) && fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0 &&
        open) {
        std::vector<std::string> argv{path.string()};
        for (auto& arg : splitWindowsCommandLine(parameters, false))
            argv.push_back(std::move(arg));
        SpawnOptions options;
        options.workingDirectory = fs::path(directory);
        // The path may have no '/', and a program of the same name on PATH must not be started in
        // its place.
        options.searchPath = false;
        options.detached = true;
        return spawnProcess(argv, options);
    }
    if (open || pelx::equalsNoCase(verb, "explore"))
        return openWithDesktop(path.string());
    // Error 0 is what toWinExecResult() turns into winexec::kNoAssociation.
    return failure(0, "no program is set up to " + std::string(verb) + " " + std::string(file));
}

}  // namespace pelx
