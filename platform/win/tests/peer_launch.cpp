/*
 * Runs win_peer as a child process and ties its life to a Peer object. The constructor spawns it
 * and pumps messages until the parent's procedure has stored the announced window; the destructor
 * asks that window to close and then reaps the process. Both waits keep this process's windows
 * served, and a peer that does not start, announce itself or end is recorded as a test failure.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "peer.h"
#include "wintest.h"

extern char** environ;

namespace pelx::win::testing {

Peer::Peer(HWND parent, const std::string& className, const std::string& title, bool qtLoop,
           const HWND& ready) {
    const std::string exe =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "win_peer").string();
    // argv points into these strings, so args must stay unchanged until posix_spawn has returned.
    std::vector<std::string> args{exe, std::to_string(parent), className, title,
                                  qtLoop ? "qt" : "get"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
        ADD_FAILURE() << "cannot start " << exe;
        return;
    }
    // ready may still hold the window of an earlier peer, so only a change to another nonzero
    // value counts.
    const HWND before = ready;
    if (pumpUntil([&] { return ready != before && ready != 0; }, std::chrono::seconds(20)) ==
        PumpResult::Done)
        hwnd_ = ready;
    else
        ADD_FAILURE() << "the peer did not announce itself";
}

int Peer::reap() {
    if (pid_ <= 0 || reaped_)
        return -1;
    int status = 0;
    for (int i = 0; i < 1000; ++i) {  // up to 10 s, then it is made to end
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            return status;
        }
        // A peer that is sending to this process can only finish, and so end, if its messages are
        // handled here.
        pumpPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    // Once reaped, the pid may belong to another process, so later calls must neither wait for it
    // nor signal it.
    reaped_ = true;
    ADD_FAILURE() << "the peer did not end";
    return status;
}

Peer::~Peer() {
    if (pid_ <= 0 || reaped_)
        return;
    if (hwnd_)
        PostMessage(hwnd_, WM_CLOSE, 0, 0);
    reap();
}

}  // namespace pelx::win::testing
