/*
 * Carries frames between the processes of a session over Unix stream sockets, with one listening
 * socket per process, named after its pid. Requests go out on a connection that connectTo makes on
 * demand, and their answers come back on that same connection; requests from a peer arrive on the
 * one it opened. One epoll set holds the sockets, and readSockets lets one thread at a time read
 * them: usually one that waits, or the standby reader when nobody does. readFrom cuts the stream
 * into frames, settles the matching entry in pending_ for an answer and passes requests to
 * deliverFrame.
 */
#include "transport.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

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
    // On Linux sun_path has 108 bytes. A directory of 100 characters with "12345.sock" needs 100 +
    // 1 + 10 = 111 and does not fit; through descriptor 7 the path is
    // "/proc/self/fd/7/12345.sock", 26 characters.
    if (path.size() >= sizeof addr->sun_path)
        path = "/proc/self/fd/" + std::to_string(dirFd) + "/" + name;
    if (path.size() >= sizeof addr->sun_path)
        return false;
    // The memset above supplies the terminating zero, which the length counts as well.
    std::memcpy(addr->sun_path, path.data(), path.size());
    *len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

// The kernel records these values when the connection is made, so the peer cannot choose them
// freely.
bool peerCredentials(int fd, ucred* cred) {
    socklen_t len = sizeof *cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, cred, &len) == 0 && len == sizeof *cred;
}

// The process's sockets and the one thread at a time that reads them.
struct Reactor {
    // Held for a whole round of reading, which keeps the current transport from being destroyed by
    // another thread during it.
    std::mutex readMutex;
    Transport* current = nullptr;  // under readMutex
    std::atomic<int> epollFd{-1};
    std::mutex makeMutex;
    std::atomic<uint64_t> reads{0};    // rounds of reading, by any thread
    // A pid and not a flag: threads do not survive a fork, so the child finds its parent's pid
    // here and starts a reader of its own.
    std::atomic<pid_t> standbyFor{0};  // the process the standby reader runs in
};

Reactor& reactor() {
    static Reactor* r = [] {
        auto* made = new Reactor;  // never destroyed: notifiers may watch it until exit
        // A forked child has its own sockets: the parent's set (shared with
        // the child until now) is left to the parent.
        ::pthread_atfork(nullptr, nullptr, [] {
            Reactor& me = reactor();
            // Built anew in place instead of unlocked: the thread that held it does not exist in
            // the child, so nothing there could release it.
            new (&me.readMutex) std::mutex;  // another thread may have held it
            new (&me.makeMutex) std::mutex;
            me.current = nullptr;
            me.epollFd.store(-1);
        });
        return made;
    }();
    return *r;
}

// True while this thread is inside readSockets. readMutex is not recursive, so a handler that
// waits or reads again must be turned back before it locks.
thread_local bool t_reading = false;
// The connection this thread is writing to (holding its write lock) while it
// reads the sockets: closing it then must not take that lock again.
thread_local const Connection* t_writing = nullptr;

void watchFd(int fd, uint32_t events, int op) {
    epoll_event e{};
    e.events = events;
    e.data.fd = fd;
    ::epoll_ctl(socketsFd(), op, fd, &e);
}

void unwatchFd(int fd) {
    ::epoll_ctl(socketsFd(), EPOLL_CTL_DEL, fd, nullptr);
}

}  // namespace

// The set is made on first use. The second look under makeMutex keeps two threads from making one
// each. After a failure the value stays -1 and the next call tries again.
int socketsFd() {
    Reactor& r = reactor();
    int fd = r.epollFd.load();
    if (fd >= 0)
        return fd;
    std::lock_guard lk(r.makeMutex);
    fd = r.epollFd.load();
    if (fd < 0) {
        fd = ::epoll_create1(EPOLL_CLOEXEC);
        r.epollFd.store(fd);
    }
    return fd;
}

// Does one round of reading without blocking on the sockets themselves. With wait it queues up
// behind another reading thread, without it it leaves the work to that thread. A nested call from
// a handler returns at once.
void readSockets(bool wait) {
    if (t_reading)
        return;
    Reactor& r = reactor();
    std::unique_lock lk(r.readMutex, std::defer_lock);
    if (wait)
        lk.lock();
    else if (!lk.try_lock())
        return;
    if (!r.current)
        return;
    // Declared after the lock, so the flag is cleared before readMutex is released, on every way
    // out.
    struct Reading {
        Reading() { t_reading = true; }
        ~Reading() { t_reading = false; }
    } reading;
    r.reads.fetch_add(1, std::memory_order_relaxed);
    // In a conversation with one program the connection that had data last
    // time has it again: reading it first spares asking the set. Others that
    // are ready keep the set readable and are read on the next round.
    if (r.current->readLastReady())
        return;
    epoll_event events[32];
    int n;
    do {
        n = ::epoll_wait(socketsFd(), events, 32, 0);
    } while (n < 0 && errno == EINTR);
    // current is tested again for each event, since a handler may bring the transport down during
    // the round.
    for (int i = 0; i < n && r.current; ++i)
        r.current->handle(events[i].data.fd, events[i].events);
}

namespace {

// What the program's own threads leave unread for a while (it is busy, or
// waits on something else than messages) is read here, so that a sender is
// never held up by a full socket and frames wait in queues as before. It
// never reads what a waiting thread reads at once.
constexpr auto kStandbyPatience = std::chrono::milliseconds(10);

// Sleeps until the sockets are readable, then gives the program's own threads 10 ms. If the count
// of rounds went from 41 to 42 meanwhile, somebody is reading and this thread keeps out; if it is
// still 41 and data is left, it reads a round itself.
void standbyReader() {
    Reactor& r = reactor();
    const int fd = socketsFd();
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, -1) <= 0)
            continue;
        const uint64_t seen = r.reads.load(std::memory_order_relaxed);
        std::this_thread::sleep_for(kStandbyPatience);
        p.revents = 0;
        if (r.reads.load(std::memory_order_relaxed) == seen && ::poll(&p, 1, 0) > 0)
            readSockets(false);
    }
}

void startStandbyReader() {
    Reactor& r = reactor();
    const pid_t self = ::getpid();
    // The exchange lets one caller per process through: the first gets 0 or the parent's pid back,
    // later ones get their own pid and return.
    if (r.standbyFor.exchange(self) == self)
        return;
    std::thread(standbyReader).detach();
}

}  // namespace

// Waits for the sockets, the wake descriptor or the time limit, and reads what is ready. False
// means that the time ran out; an error such as an interrupted call returns true, so that the
// caller looks again.
bool waitSocketsOr(int wakeFd, std::optional<Clock::time_point> until) {
    pollfd fds[2];
    nfds_t n = 0;
    // Inside a round of reading the sockets are left out: a nested wait could not read them, and
    // they would keep ending the poll.
    const int sockets = t_reading ? -1 : socketsFd();
    if (sockets >= 0)
        fds[n++] = {sockets, POLLIN, 0};
    if (wakeFd >= 0)
        fds[n++] = {wakeFd, POLLIN, 0};
    timespec ts{};
    timespec* timeout = nullptr;
    auto left = until ? *until - Clock::now() : std::chrono::nanoseconds::max();
    // Without a descriptor of its own a waiter looks again now and then.
    if (wakeFd < 0)
        left = std::min<std::chrono::nanoseconds>(left, std::chrono::milliseconds(5));
    if (left != std::chrono::nanoseconds::max()) {
        // A time that has passed gives a negative rest, which becomes 0, a poll that does not
        // wait. 1.5 s is split into 1 s and 500000000 ns.
        const auto ns = std::max<int64_t>(
            0, std::chrono::duration_cast<std::chrono::nanoseconds>(left).count());
        ts = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        timeout = &ts;
    }
    const int rc = ::ppoll(fds, n, timeout, nullptr);
    if (rc <= 0)
        return rc != 0;
    for (nfds_t i = 0; i < n; ++i) {
        if (!fds[i].revents)
            continue;
        if (fds[i].fd == sockets) {
            readSockets(true);
        } else {
            // Reading sets the eventfd back to 0; left unread it would end every later wait at
            // once.
            uint64_t v;
            [[maybe_unused]] ssize_t r = ::read(wakeFd, &v, sizeof v);
        }
    }
    return true;
}

// --- Connection ----------------------------------------------------------------------

Connection::~Connection() {
    if (fd >= 0)
        ::close(fd);
}

// Shuts the stream down but leaves the descriptor open, since other threads may still hold this
// connection. The last holder closes it, so the number cannot be reused under them.
void Connection::shutdownNow() {
    std::lock_guard lk(writeMutex);
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

// Sends one whole frame or gives up on the connection. The write lock is held to the end, so
// frames from several threads do not mix in the stream.
bool Connection::write(const FrameHeader& h, std::span<const uint8_t> payload) {
    auto head = encodeHeader(h);
    std::lock_guard lk(writeMutex);
    if (fd < 0)
        return false;
    // The earlier value is restored because writes nest: reading while this one waits can run code
    // that writes on another connection.
    struct Writing {
        explicit Writing(const Connection* c) : was(t_writing) { t_writing = c; }
        ~Writing() { t_writing = was; }
        const Connection* was;
    } writing(this);
    iovec iov[2] = {{head.data(), head.size()},
                    {const_cast<uint8_t*>(payload.data()), payload.size()}};
    size_t total = head.size() + payload.size();
    size_t done = 0;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
    while (done < total) {
        iovec part[2];
        int count = 0;
        // Finds where a partial write stopped. If the head had 10 bytes, the payload 100 and 30
        // were sent, the head is skipped, 20 is left over, and one part remains: the payload from
        // byte 20, 80 bytes long.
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
        // MSG_NOSIGNAL turns a vanished peer into an error here instead of a SIGPIPE that would
        // end the process.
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
            // Outgoing frames wait for the peer, which may itself be waiting
            // for us to read: read meanwhile (answers are written on the
            // other connections, never on this one).
            pollfd p[2] = {{fd, POLLOUT, 0}, {outgoing ? socketsFd() : -1, POLLIN, 0}};
            if (left > 0 && ::poll(p, 2, static_cast<int>(std::min<long>(left, 50))) >= 0 &&
                !(p[0].revents & (POLLERR | POLLHUP))) {
                // This must not wait for readMutex: the thread that holds it may be closing this
                // very connection and waiting for the write lock held here, and both would hang.
                if (p[1].revents)
                    readSockets(false);
                continue;
            }
        }
        // A peer that is gone or does not read: give up on this connection.
        ::shutdown(fd, SHUT_RDWR);
        // Part of the frame may be out already, so nothing that followed could be understood. The
        // shutdown also lets the reading side see the end of the stream and clean up.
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
    // lstat does not follow a symbolic link, and the type check spares anything at that path that
    // is not a socket.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        ::unlink(path.c_str());
}

// Opens the directory, binds and listens, and joins the epoll set last. An early return destroys
// the half-built object, whose destructor closes what was opened and removes the socket path.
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
        // makeAddress makes no failing system call, so errno is set by hand for the message that
        // fail builds.
        errno = ENAMETOOLONG;
        return fail("socket path too long in " + dir);
    }
    if (::bind(t->listenFd_, reinterpret_cast<sockaddr*>(&addr), len) != 0)
        return fail("cannot bind " + t->path_);
    ::chmod(t->path_.c_str(), 0600);
    if (::listen(t->listenFd_, 128) != 0)
        return fail("cannot listen on " + t->path_);
    if (socketsFd() < 0)
        return fail("cannot make an epoll set");
    t->retryFd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (t->retryFd_ < 0)
        return fail("cannot make a timer");
    Reactor& r = reactor();
    // No round of reading can run until both descriptors are watched and current points here. The
    // failure returns are all above, because the destructor takes this same mutex.
    std::lock_guard lk(r.readMutex);
    watchFd(t->listenFd_, EPOLLIN, EPOLL_CTL_ADD);
    watchFd(t->retryFd_, EPOLLIN, EPOLL_CTL_ADD);
    r.current = t.get();
    startStandbyReader();
    return t;
}

Transport::~Transport() {
    Reactor& r = reactor();
    std::unique_lock lk(r.readMutex, std::defer_lock);
    // A handler may destroy the transport while this thread already holds readMutex; locking it
    // again would hang.
    if (!t_reading)
        lk.lock();
    if (r.current == this)
        r.current = nullptr;
    std::unordered_map<uint64_t, Waiting> pending;
    {
        std::lock_guard cl(m_);
        pending.swap(pending_);
        for (auto& [fd, c] : byFd_) {
            unwatchFd(fd);
            c->shutdownNow();
        }
        byFd_.clear();
        outgoing_.clear();
    }
    // Settled after m_ is released, since settle takes the waiting queue's mutex and wakes it.
    // Each requester sees a failure instead of waiting on.
    for (auto& [seq, w] : pending)
        w.reply->settle(false, 0);
    for (int fd : {listenFd_, retryFd_}) {
        if (fd >= 0) {
            unwatchFd(fd);
            ::close(fd);
        }
    }
    if (dirFd_ >= 0)
        ::close(dirFd_);
    if (!path_.empty())
        ::unlink(path_.c_str());
}

void Transport::watch(const std::shared_ptr<Connection>& c) {
    {
        std::lock_guard lk(m_);
        // Entered before the epoll set learns of the descriptor: handle stops watching a
        // descriptor it does not find here.
        byFd_[c->fd] = c;
    }
    watchFd(c->fd, EPOLLIN, EPOLL_CTL_ADD);
}

// Returns the one outgoing connection to a process, making it when there is none. The connecting
// runs without m_, so a slow peer does not hold up the other connections.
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
    // The socket's name is only a claim. The process behind it must run as our user and have the
    // very pid that was asked for, or nothing is sent to it.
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
        // Two threads may connect at the same time; the first entry stays and both use it. The
        // loser's descriptor is not watched yet, so dropping the object is enough.
        auto [it, added] = outgoing_.emplace(pid, c);
        if (!added)
            return it->second;  // another thread was quicker; ours closes
    }
    watch(c);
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
    {
        // Registered before the write, because the answer can be read by another thread before
        // write returns. The number is given under the lock, so no two requests share one.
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

// Forgets a request whose sender has stopped waiting. An answer that still comes finds no entry
// and is dropped without a warning.
void Transport::abandon(const std::shared_ptr<PendingReply>& pending) {
    std::lock_guard lk(m_);
    std::erase_if(pending_, [&](const auto& kv) { return kv.second.reply == pending; });
}

// Answers reuse the request header: the status travels in message, the result in lParam, and seq
// repeats the number that the requester matches against pending_.
bool Transport::reply(const std::shared_ptr<Connection>& to, uint64_t seq, ReplyStatus status,
                      LRESULT result) {
    FrameHeader h;
    h.kind = FrameKind::Reply;
    h.message = static_cast<uint32_t>(status);
    h.lParam = static_cast<uint64_t>(result);
    h.seq = seq;
    return to && to->write(h, {});
}

void Transport::handle(int fd, uint32_t events) {
    if (fd == listenFd_) {
        accept();
        return;
    }
    if (fd == retryFd_) {
        // The expiry count must be read, or the timer stays readable and every round would come
        // back to it.
        uint64_t expired;
        [[maybe_unused]] ssize_t n = ::read(retryFd_, &expired, sizeof expired);
        resumeAccepting();
        return;
    }
    std::shared_ptr<Connection> c;
    {
        std::lock_guard lk(m_);
        auto it = byFd_.find(fd);
        if (it != byFd_.end())
            c = it->second;
    }
    if (!c) {
        unwatchFd(fd);  // left by a transport that has gone
        return;
    }
    (void)events;  // a hang-up or an error shows as the end of the stream
    if (!readFrom(c))
        close(c);
}

// Takes connections until the backlog is empty, which shows as an error outside the lists below
// and ends the loop.
void Transport::accept() {
    for (;;) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                pauseAccepting();
            return;
        }
        // A connection that got through ends the shortage, so the next pause starts from the
        // shortest again.
        backoff_ = std::chrono::milliseconds(0);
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
        watch(c);
    }
}

// Out of descriptors: a waiting connection stays in the backlog (its frames
// wait in its socket, none is lost) and is taken after a growing pause,
// instead of being offered again at once for ever. What is connected goes on.
void Transport::pauseAccepting() {
    // The pauses run 20, 40, 80, 160, 320, 640 and then 1000 ms: doubling 0 gives 0, which is
    // raised to 20, and 1280 is cut to 1000.
    backoff_ =
        std::clamp(backoff_ * 2, std::chrono::milliseconds(20), std::chrono::milliseconds(1000));
    PELX_WIN_WARN_ONCE(Once::OutOfDescriptors,
                       "out of file descriptors: new connections wait (%d ms for now)",
                       static_cast<int>(backoff_.count()));
    // With no events asked for, the listening socket stays in the set but does not report waiting
    // connections until resumeAccepting sets EPOLLIN again.
    watchFd(listenFd_, 0, EPOLL_CTL_MOD);
    itimerspec when{};
    when.it_value.tv_sec = backoff_.count() / 1000;
    when.it_value.tv_nsec = (backoff_.count() % 1000) * 1000000;
    ::timerfd_settime(retryFd_, 0, &when, nullptr);
}

void Transport::resumeAccepting() {
    watchFd(listenFd_, EPOLLIN, EPOLL_CTL_MOD);
}

// True when the connection gave data or was closed, which counts as the work of this round. False
// sends readSockets on to the epoll set.
bool Transport::readLastReady() {
    auto c = lastReady_.lock();
    if (!c)
        return false;
    bool got = false;
    if (!readFrom(c, &got)) {
        close(c);
        return true;
    }
    return got;
}

// Reads once, up to 65536 bytes, and handles every complete frame in the buffer. False tells the
// caller to close the connection: the peer has ended it, an error came, or the stream is
// malformed. Having nothing to read is not a failure.
bool Transport::readFrom(const std::shared_ptr<Connection>& c, bool* got) {
    uint8_t buf[65536];
    ssize_t n = ::recv(c->fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n == 0)
        return false;
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    if (got)
        *got = true;
    lastReady_ = c;
    c->inbuf.insert(c->inbuf.end(), buf, buf + n);
    // Counts the bytes already handled. They are erased in one go after the loop, so the buffer is
    // not shifted for each frame.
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
        // The rest of the frame has not come yet. If the header announces 100 bytes and 60 are
        // here, all of it stays in inbuf and is looked at again after the next read.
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
            // No entry on an outgoing connection is normal after abandon and passes silently; on
            // an incoming one we sent no request, so an answer there is reported.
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

// Takes the connection out of all the tables, closes it and fails the requests that went out on
// it. The caller's pointer keeps the object alive meanwhile.
void Transport::close(const std::shared_ptr<Connection>& c) {
    std::vector<std::shared_ptr<PendingReply>> failed;
    {
        std::lock_guard lk(m_);
        auto at = byFd_.find(c->fd);
        // The entry is removed only if it is this very connection, as another may have taken the
        // same key.
        if (at != byFd_.end() && at->second == c)
            byFd_.erase(at);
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
        std::unique_lock lk(c->writeMutex, std::defer_lock);
        // When write reads the sockets during its own wait, this thread already holds the lock,
        // and taking it twice would hang.
        if (t_writing != c.get())
            lk.lock();
        // Unwatched while the number is still ours; after the close it could belong to a new file.
        // Setting -1 makes later writes fail and keeps the destructor from closing it again.
        unwatchFd(c->fd);
        ::close(c->fd);
        c->fd = -1;
    }
    // A peer that died answers nothing: its senders fail at once.
    for (auto& p : failed)
        p->settle(false, 0);
}

}  // namespace pelx::win::detail
