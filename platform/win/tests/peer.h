#pragma once
// Starts win_peer beside the test program and waits for its window.

#include <sys/types.h>

#include <string>

#include "pelx/win/winapi.h"

namespace pelx::win::testing {

class Peer {
public:
    // `parent` receives the peer's kPeerReady; `ready` must be set by the
    // parent's procedure to the wParam of it.
    Peer(HWND parent, const std::string& className, const std::string& title, bool qtLoop,
         const HWND& ready);
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    pid_t pid() const { return pid_; }
    HWND hwnd() const { return hwnd_; }
    // Waits for the process to end; its exit status as waitpid gives it.
    int reap();

private:
    pid_t pid_ = -1;
    HWND hwnd_ = 0;
    bool reaped_ = false;
};

}  // namespace pelx::win::testing
