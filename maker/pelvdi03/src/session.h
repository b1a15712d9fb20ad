#pragma once
// What every session of the library is: a handle, its client, a timer tick
// on the thread that started it, and an end.

#include <atomic>
#include <functional>
#include <memory>

#include "pelx/wintypes.h"

namespace pelx::vdi {

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(DWORD handle, DWORD client) : handle_(handle), client_(client) {}
    virtual ~Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    DWORD handle() const { return handle_; }
    DWORD client() const { return client_; }

    // The timer of the session's window.
    virtual void tick() = 0;
    // Stops without a notice and lets everything go.
    virtual void destroy() = 0;

protected:
    // Starts the session's timer on the calling thread. False on failure.
    bool startTimer(unsigned intervalMs);
    void stopTimer();
    // A call that ticks the session soon, from any thread (after startTimer).
    std::function<void()> waker() const;
    // The tick that a waker asked for has begun.
    void woken();

private:
    DWORD handle_;
    DWORD client_;
    HWND timerWindow_ = 0;
    std::shared_ptr<std::atomic<bool>> wakePending_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace pelx::vdi
