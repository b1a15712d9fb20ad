#pragma once
// Starting programs by argument vector (never through a shell), waiting for
// them, and the Windows command-line rules the product's callers still speak.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pelx/wintypes.h"

namespace pelx {

// Results of the Windows program-start calls: above 31 means started.
namespace winexec {
inline constexpr UINT kStarted = 33;
inline constexpr UINT kOutOfResources = 0;
inline constexpr UINT kFileNotFound = 2;
inline constexpr UINT kPathNotFound = 3;
inline constexpr UINT kAccessDenied = 5;
inline constexpr UINT kOutOfMemory = 8;
inline constexpr UINT kBadFormat = 11;
inline constexpr UINT kNoAssociation = 31;
}  // namespace winexec

struct SpawnOptions {
    // Working directory of the new program; empty: the caller's.
    std::filesystem::path workingDirectory;
    // Variables set (or replaced) in the inherited environment.
    std::vector<std::pair<std::string, std::string>> environment;
    // A program name without '/' is looked up on the caller's PATH.
    bool searchPath = true;
    // Nobody will wait for the program: it is reaped in the background so it
    // never lingers as a zombie. waitForProcess() cannot be used on it.
    bool detached = false;
};

struct SpawnResult {
    pid_t pid = -1;  // > 0 when the program was started
    int error = 0;   // errno of the failure
    std::string message;

    bool started() const { return pid > 0; }
    // The Windows program-start result: winexec::kStarted when started, else
    // 2 (no such file), 3 (no such directory), 5 (access denied), 8 (out of
    // memory), 11 (not an executable format) or 0.
    UINT toWinExecResult() const;
};

// Starts argv[0] with the arguments argv[1..]. Each element arrives as one
// argument exactly as given: no shell, no splitting, no expansion.
SpawnResult spawnProcess(std::span<const std::string> argv, const SpawnOptions& options = {});

// Splits `commandLine` as the Windows C runtime does and starts it. As the
// Windows program-start calls do, an unquoted program path with blanks that
// names no file is tried up to each blank in turn ("/opt/my apps/viewer -s"
// starts "/opt/my apps/viewer" when "/opt/my" is no program).
SpawnResult spawnCommandLine(std::string_view commandLine, const SpawnOptions& options = {});

struct ProcessExit {
    enum class Status { Exited, Signaled, TimedOut, Failed };
    Status status = Status::Failed;
    int code = 0;  // exit code, or the signal number when Signaled
};

// Waits up to `timeout` (negative: forever) for a child of this process and
// collects it. On time-out it keeps running and may be waited for again.
ProcessExit waitForProcess(pid_t pid, std::chrono::milliseconds timeout);

// True while `pid` (a child or any process of the user) has not ended. An
// ended child is not collected, so waitForProcess() still gets its code.
bool isProcessRunning(pid_t pid);

// Splits a Windows command line into arguments the way the Windows C runtime
// builds argv: blanks and tabs separate; double quotes group and are removed;
// 2n backslashes before a quote give n backslashes and the quote groups,
// 2n+1 give n backslashes and a literal quote; other backslashes are literal;
// "" inside a quoted part is a literal quote. With `firstIsProgram` the first
// word follows the program-name rule: quotes group, backslashes are literal.
std::vector<std::string> splitWindowsCommandLine(std::string_view commandLine,
                                                 bool firstIsProgram = true);

// Opens a document, folder or URL with the desktop's handler ("xdg-open",
// found on PATH, so a stand-in placed first is used). A local file that does
// not exist gives winexec::kFileNotFound without starting anything.
SpawnResult openWithDesktop(std::string_view target);

// ShellExecute: an executable `file` is started with `parameters` split as a
// Windows command line (without a program name) in `directory`; any other
// file, folder or URL is opened with openWithDesktop() for the verbs "" and
// "open" (and "explore"). Other verbs give winexec::kNoAssociation.
SpawnResult shellExecute(std::string_view verb, std::string_view file,
                         std::string_view parameters = {}, std::string_view directory = {});

}  // namespace pelx
