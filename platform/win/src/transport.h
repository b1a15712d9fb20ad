#pragma once
// One Unix-domain socket per process in the session directory, and the
// thread that reads every connection: frames for our windows are handed to
// their threads, answers to our sent messages settle the waiting sender.
// Connections are checked with the peer's credentials: the same user only.

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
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
    bool write(const FrameHeader& h, std::span<const uint8_t> payload);
    void shutdownNow();
    ~Connection();
};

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

private:
    Transport() = default;
    std::shared_ptr<Connection> connectTo(pid_t pid);
    void run();
    void accept();
    bool readFrom(const std::shared_ptr<Connection>& c);  // false: close it
    void close(const std::shared_ptr<Connection>& c);
    void wakeThread();

    std::string dir_;
    std::string path_;
    int dirFd_ = -1;
    int listenFd_ = -1;
    int wakeFd_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false};

    std::mutex m_;
    std::unordered_map<pid_t, std::shared_ptr<Connection>> outgoing_;
    std::vector<std::shared_ptr<Connection>> all_;
    struct Waiting {
        std::shared_ptr<PendingReply> reply;
        std::shared_ptr<Connection> via;
    };
    std::unordered_map<uint64_t, Waiting> pending_;
    uint64_t nextSeq_ = 1;
};

}  // namespace pelx::win::detail
