#pragma once
// One Unix-domain socket per process in the session directory. The sockets
// sit in one epoll set per process, and whichever of our threads waits (a
// pump, a sender waiting for its answer, the Qt loop through a socket
// notifier) reads them; a standby thread reads only what is left unread for
// a while. Frames for our windows go to their threads' queues (the reading
// thread's own without any hand-off); answers settle the waiting sender.
// Connections are checked with the peer's credentials: the same user only.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core.h"
#include "frame.h"

namespace pelx::win::detail {

struct Connection {
    int fd = -1;
    pid_t peer = 0;
    bool outgoing = false;  // we connected: we send requests here and read answers
    std::mutex writeMutex;
    std::vector<uint8_t> inbuf;  // the reading thread only

    // Writes one frame whole, or fails (and the connection is shut down).
    // While the peer's side is full, our own sockets are read meanwhile, so
    // two programs flooding each other cannot both stall.
    bool write(const FrameHeader& h, std::span<const uint8_t> payload);
    void shutdownNow();
    ~Connection();
};

// The process's epoll set over the current transport's sockets; never closed
// (socket notifiers of Qt threads watch it), made anew in a forked child.
int socketsFd();

// Reads what our sockets hold and hands it on; returns at once when nothing
// is waiting. `wait`: when another thread is reading, wait for it (else
// leave it to that thread). A call from inside a read does nothing.
void readSockets(bool wait = true);

// Waits for our sockets, `wakeFd` (when >= 0) or `until`; reads the sockets
// when they are ready. False when the wait timed out.
bool waitSocketsOr(int wakeFd, std::optional<Clock::time_point> until);

class Transport {
public:
    static std::unique_ptr<Transport> start(const std::string& dir, std::string* error);
    ~Transport();

    // A posted or notified message to a window of process `pid`.
    bool send(pid_t pid, const FrameHeader& h, std::span<const uint8_t> payload = {});
    // A sent message or call; null when it could not be written.
    std::shared_ptr<PendingReply> request(pid_t pid, FrameHeader h,
                                          std::span<const uint8_t> payload,
                                          std::shared_ptr<ThreadQueue> waiter);
    void abandon(const std::shared_ptr<PendingReply>& pending);
    static bool reply(const std::shared_ptr<Connection>& to, uint64_t seq, ReplyStatus status,
                      LRESULT result);

    static std::string socketName(pid_t pid);
    static void removeSocketOf(const std::string& dir, pid_t pid);

    // The reading side, under the process's read lock (see readSockets).
    void handle(int fd, uint32_t events);
    bool readLastReady();  // true when it read something (or closed the connection)

private:
    Transport() = default;
    std::shared_ptr<Connection> connectTo(pid_t pid);
    void watch(const std::shared_ptr<Connection>& c);
    void accept();
    void pauseAccepting();
    void resumeAccepting();
    // False: close it. *got: something was read.
    bool readFrom(const std::shared_ptr<Connection>& c, bool* got = nullptr);
    void close(const std::shared_ptr<Connection>& c);

    std::string dir_;
    std::string path_;
    int dirFd_ = -1;
    int listenFd_ = -1;
    int retryFd_ = -1;  // a timer: accepting again after running out of descriptors
    std::chrono::milliseconds backoff_{0};
    std::weak_ptr<Connection> lastReady_;  // the reading thread only

    std::mutex m_;
    std::unordered_map<pid_t, std::shared_ptr<Connection>> outgoing_;
    std::unordered_map<int, std::shared_ptr<Connection>> byFd_;
    struct Waiting {
        std::shared_ptr<PendingReply> reply;
        std::shared_ptr<Connection> via;
    };
    std::unordered_map<uint64_t, Waiting> pending_;
    uint64_t nextSeq_ = 1;
};

}  // namespace pelx::win::detail
