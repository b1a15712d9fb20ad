#include "transport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "log.h"

namespace pelx::win::detail {

namespace {

constexpr int kWriteTimeoutMs = 5000;
constexpr auto kConnectPatience = std::chrono::milliseconds(2000);

// Socket paths are short; when the session directory is deep the name is
// reached through the directory's descriptor instead.
bool makeAddress(const std::string& dir, int dirFd, const std::string& name, sockaddr_un* addr,
                 socklen_t* len) {
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    std::string path = dir + "/" + name;
    if (path.size() >= sizeof addr->sun_path)
        path = "/proc/self/fd/" + std::to_string(dirFd) + "/" + name;
    if (path.size() >= sizeof addr->sun_path)
        return false;
    std::memcpy(addr->sun_path, path.data(), path.size());
    *len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

bool peerCredentials(int fd, ucred* cred) {
    socklen_t len = sizeof *cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, cred, &len) == 0 && len == sizeof *cred;
}

}  // namespace

// --- Connection ----------------------------------------------------------------------

Connection::~Connection() {
    if (fd >= 0)
        ::close(fd);
}

void Connection::shutdownNow() {
    std::lock_guard lk(writeMutex);
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

bool Connection::write(const FrameHeader& h, std::span<const uint8_t> payload) {
    auto head = encodeHeader(h);
    std::lock_guard lk(writeMutex);
    if (fd < 0)
        return false;
    iovec iov[2] = {{head.data(), head.size()},
                    {const_cast<uint8_t*>(payload.data()), payload.size()}};
    size_t total = head.size() + payload.size();
    size_t done = 0;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
    while (done < total) {
        iovec part[2];
        int count = 0;
        size_t skip = done;
        for (const iovec& v : iov) {
            if (skip >= v.iov_len) {
                skip -= v.iov_len;
                continue;
            }
            part[count++] = {static_cast<char*>(v.iov_base) + skip, v.iov_len - skip};
            skip = 0;
        }
        msghdr mh{};
        mh.msg_iov = part;
        mh.msg_iovlen = static_cast<size_t>(count);
        ssize_t n = ::sendmsg(fd, &mh, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
            pollfd p{fd, POLLOUT, 0};
            if (left > 0 && ::poll(&p, 1, static_cast<int>(left)) > 0 &&
                !(p.revents & (POLLERR | POLLHUP)))
                continue;
        }
        // A peer that is gone or does not read: give up on this connection.
        ::shutdown(fd, SHUT_RDWR);
        return false;
    }
    return true;
}

// --- Transport ----------------------------------------------------------------------

std::string Transport::socketName(pid_t pid) {
    return std::to_string(pid) + ".sock";
}

void Transport::removeSocketOf(const std::string& dir, pid_t pid) {
    const std::string path = dir + "/" + socketName(pid);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        ::unlink(path.c_str());
}

std::unique_ptr<Transport> Transport::start(const std::string& dir, std::string* error) {
    std::unique_ptr<Transport> t(new Transport);
    auto fail = [&](const std::string& what) -> std::unique_ptr<Transport> {
        if (error)
            *error = what + ": " + std::strerror(errno);
        return nullptr;
    };
    t->dir_ = dir;
    t->dirFd_ = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (t->dirFd_ < 0)
        return fail("cannot open " + dir);
    const pid_t self = ::getpid();
    t->path_ = dir + "/" + socketName(self);
    ::unlink(t->path_.c_str());  // left by an earlier process with our pid
    t->listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (t->listenFd_ < 0)
        return fail("cannot make a socket");
    sockaddr_un addr;
    socklen_t len;
    if (!makeAddress(dir, t->dirFd_, socketName(self), &addr, &len)) {
        errno = ENAMETOOLONG;
        return fail("socket path too long in " + dir);
    }
    if (::bind(t->listenFd_, reinterpret_cast<sockaddr*>(&addr), len) != 0)
        return fail("cannot bind " + t->path_);
    ::chmod(t->path_.c_str(), 0600);
    if (::listen(t->listenFd_, 128) != 0)
        return fail("cannot listen on " + t->path_);
    t->wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (t->wakeFd_ < 0)
        return fail("cannot make an eventfd");
    t->thread_ = std::thread([raw = t.get()] { raw->run(); });
    return t;
}

Transport::~Transport() {
    stop_.store(true);
    wakeThread();
    if (thread_.joinable())
        thread_.join();
    std::unordered_map<uint64_t, Waiting> pending;
    {
        std::lock_guard lk(m_);
        pending.swap(pending_);
        for (auto& c : all_)
            c->shutdownNow();
        all_.clear();
        outgoing_.clear();
    }
    for (auto& [seq, w] : pending)
        w.reply->settle(false, 0);
    if (listenFd_ >= 0)
        ::close(listenFd_);
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
    if (dirFd_ >= 0)
        ::close(dirFd_);
    if (!path_.empty())
        ::unlink(path_.c_str());
}

void Transport::wakeThread() {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

std::shared_ptr<Connection> Transport::connectTo(pid_t pid) {
    {
        std::lock_guard lk(m_);
        auto it = outgoing_.find(pid);
        if (it != outgoing_.end())
            return it->second;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return nullptr;
    sockaddr_un addr;
    socklen_t len;
    if (!makeAddress(dir_, dirFd_, socketName(pid), &addr, &len)) {
        ::close(fd);
        return nullptr;
    }
    const auto deadline = std::chrono::steady_clock::now() + kConnectPatience;
    for (;;) {
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0)
            break;
        // A full backlog: the peer's reader will make room.
        if ((errno == EAGAIN || errno == EINTR) && std::chrono::steady_clock::now() < deadline) {
            ::usleep(1000);
            continue;
        }
        ::close(fd);
        return nullptr;
    }
    ucred cred{};
    if (!peerCredentials(fd, &cred) || cred.uid != ::geteuid() || cred.pid != pid) {
        PELX_WIN_WARN_ONCE(Once::OtherUser,
                           "refused the socket of process %d: it is not that process of this user",
                           static_cast<int>(pid));
        ::close(fd);
        return nullptr;
    }
    auto c = std::make_shared<Connection>();
    c->fd = fd;
    c->peer = pid;
    c->outgoing = true;
    {
        std::lock_guard lk(m_);
        auto [it, added] = outgoing_.emplace(pid, c);
        if (!added)
            return it->second;  // another thread was quicker; ours closes
        all_.push_back(c);
    }
    wakeThread();
    return c;
}

bool Transport::send(pid_t pid, const FrameHeader& h, std::span<const uint8_t> payload) {
    auto c = connectTo(pid);
    return c && c->write(h, payload);
}

std::shared_ptr<PendingReply> Transport::request(pid_t pid, FrameHeader h,
                                                 std::span<const uint8_t> payload,
                                                 std::shared_ptr<ThreadQueue> waiter) {
    auto c = connectTo(pid);
    if (!c)
        return nullptr;
    auto p = std::make_shared<PendingReply>();
    p->waiter = std::move(waiter);
    p->peer = pid;
    {
        std::lock_guard lk(m_);
        h.seq = nextSeq_++;
        pending_[h.seq] = Waiting{p, c};
    }
    if (!c->write(h, payload)) {
        std::lock_guard lk(m_);
        pending_.erase(h.seq);
        return nullptr;
    }
    return p;
}

void Transport::abandon(const std::shared_ptr<PendingReply>& pending) {
    std::lock_guard lk(m_);
    std::erase_if(pending_, [&](const auto& kv) { return kv.second.reply == pending; });
}

bool Transport::reply(const std::shared_ptr<Connection>& to, uint64_t seq, ReplyStatus status,
                      LRESULT result) {
    FrameHeader h;
    h.kind = FrameKind::Reply;
    h.message = static_cast<uint32_t>(status);
    h.lParam = static_cast<uint64_t>(result);
    h.seq = seq;
    return to && to->write(h, {});
}

void Transport::run() {
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<Connection>> conns;
    while (!stop_.load()) {
        {
            std::lock_guard lk(m_);
            conns = all_;
        }
        fds.clear();
        fds.push_back({wakeFd_, POLLIN, 0});
        fds.push_back({listenFd_, POLLIN, 0});
        for (auto& c : conns)
            fds.push_back({c->fd, POLLIN, 0});
        int n = ::poll(fds.data(), fds.size(), -1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            qCWarning(lcWin, "socket reader stops: %s", std::strerror(errno));
            return;
        }
        if (fds[0].revents) {
            uint64_t v;
            [[maybe_unused]] ssize_t r = ::read(wakeFd_, &v, sizeof v);
        }
        if (stop_.load())
            return;
        if (fds[1].revents & POLLIN)
            accept();
        for (size_t i = 0; i < conns.size(); ++i) {
            if (!fds[i + 2].revents)
                continue;
            if (!readFrom(conns[i]))
                close(conns[i]);
        }
    }
}

void Transport::accept() {
    for (;;) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        ucred cred{};
        if (!peerCredentials(fd, &cred) || cred.uid != ::geteuid()) {
            PELX_WIN_WARN_ONCE(Once::OtherUser, "refused a connection from uid %d (pid %d)",
                               static_cast<int>(cred.uid), static_cast<int>(cred.pid));
            ::close(fd);
            continue;
        }
        auto c = std::make_shared<Connection>();
        c->fd = fd;
        c->peer = cred.pid;
        std::lock_guard lk(m_);
        all_.push_back(std::move(c));
    }
}

bool Transport::readFrom(const std::shared_ptr<Connection>& c) {
    uint8_t buf[65536];
    ssize_t n = ::recv(c->fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n == 0)
        return false;
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    c->inbuf.insert(c->inbuf.end(), buf, buf + n);
    size_t at = 0;
    bool keep = true;
    while (c->inbuf.size() - at >= kFrameHeaderSize) {
        DecodeError err;
        auto h = decodeHeader(
            std::span<const uint8_t, kFrameHeaderSize>(c->inbuf.data() + at, kFrameHeaderSize),
            &err);
        if (!h) {
            if (err == DecodeError::TooLarge)
                PELX_WIN_WARN_ONCE(Once::OversizedFrame,
                                   "dropped an oversized frame from process %d",
                                   static_cast<int>(c->peer));
            else
                PELX_WIN_WARN_ONCE(Once::MalformedFrame,
                                   "dropped a malformed frame from process %d",
                                   static_cast<int>(c->peer));
            keep = false;  // the stream cannot be followed any further
            break;
        }
        if (c->inbuf.size() - at < kFrameHeaderSize + h->length)
            break;
        const uint8_t* body = c->inbuf.data() + at + kFrameHeaderSize;
        std::vector<uint8_t> payload(body, body + h->length);
        at += kFrameHeaderSize + h->length;

        if (h->kind == FrameKind::Reply) {
            Waiting w;
            {
                std::lock_guard lk(m_);
                auto it = pending_.find(h->seq);
                // Only the connection a request went out on may answer it.
                if (it != pending_.end() && it->second.via == c) {
                    w = std::move(it->second);
                    pending_.erase(it);
                }
            }
            if (w.reply)
                w.reply->settle(static_cast<ReplyStatus>(h->message) == ReplyStatus::Ok,
                                static_cast<LRESULT>(h->lParam));
            else if (!c->outgoing)
                PELX_WIN_WARN_ONCE(Once::UnexpectedReply, "dropped a stray answer from process %d",
                                   static_cast<int>(c->peer));
            continue;
        }
        if (c->outgoing) {
            // Requests come on the peer's own connection to us.
            PELX_WIN_WARN_ONCE(Once::MalformedFrame, "dropped a request on an answer connection");
            continue;
        }
        deliverFrame(*h, std::move(payload), c);
    }
    c->inbuf.erase(c->inbuf.begin(), c->inbuf.begin() + static_cast<std::ptrdiff_t>(at));
    return keep;
}

void Transport::close(const std::shared_ptr<Connection>& c) {
    std::vector<std::shared_ptr<PendingReply>> failed;
    {
        std::lock_guard lk(m_);
        std::erase(all_, c);
        auto it = outgoing_.find(c->peer);
        if (it != outgoing_.end() && it->second == c)
            outgoing_.erase(it);
        for (auto it2 = pending_.begin(); it2 != pending_.end();) {
            if (it2->second.via == c) {
                failed.push_back(it2->second.reply);
                it2 = pending_.erase(it2);
            } else {
                ++it2;
            }
        }
    }
    {
        std::lock_guard lk(c->writeMutex);
        ::close(c->fd);
        c->fd = -1;
    }
    // A peer that died answers nothing: its senders fail at once.
    for (auto& p : failed)
        p->settle(false, 0);
}

}  // namespace pelx::win::detail
