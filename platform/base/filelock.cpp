/*
 * Ties an exclusive flock to an object that owns the descriptor: the lock is held while fd_ is 0
 * or more, and -1 means nothing is owned. forFile turns a target path into a lock file name and
 * passes it to acquire, which polls until it gets the lock, meets an error or runs out of time.
 * Release, destruction or a move assignment over the holder ends the lock.
 */
#include "pelx/filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>

#include "pelx/sessiondir.h"

namespace fs = std::filesystem;
using namespace std::chrono;

namespace pelx {

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_) {
    other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        // Overwriting fd_ without this would leak the old descriptor and keep its lock held.
        release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

FileLock::~FileLock() {
    release();
}

void FileLock::release() {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }
}

std::optional<FileLock> FileLock::acquire(const fs::path& lockFile, milliseconds timeout,
                                          std::string* error) {
    // Each acquire opens its own descriptor, so two holders inside one process
    // exclude each other as well.
    int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (error)
            *error = "cannot open the lock " + lockFile.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    const auto deadline = steady_clock::now() + timeout;
    auto pause = microseconds(200);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return FileLock(fd);
        if (errno != EWOULDBLOCK && errno != EINTR) {
            if (error)
                *error = "cannot lock " + lockFile.string() + ": " + std::strerror(errno);
            break;
        }
        // Checked after a try, so a timeout of 0 still makes one attempt; a negative one skips the
        // deadline.
        if (timeout.count() >= 0 && steady_clock::now() >= deadline) {
            if (error)
                *error = "timed out waiting for the lock " + lockFile.string();
            break;
        }
        std::this_thread::sleep_for(pause);
        // The waits run 200, 400, 800, 1600, 3200 and 6400 microseconds, then stay at 10 ms, since
        // 12800 is over the cap.
        pause = std::min<microseconds>(pause * 2, milliseconds(10));
    }
    ::close(fd);
    return std::nullopt;
}

std::optional<FileLock> FileLock::forFile(const fs::path& target, milliseconds timeout,
                                          std::string* error) {
    auto dir = sessionSubdir("locks", error);
    if (!dir)
        return std::nullopt;
    std::error_code ec;
    // Resolving links and dots gives two spellings of one file the same lock; the weak form also
    // accepts a target that does not exist yet.
    fs::path absolute = fs::weakly_canonical(fs::absolute(target), ec);
    if (ec)
        absolute = fs::absolute(target);
    char name[40];
    std::snprintf(name, sizeof name, "file-%016zx.lock",
                  std::hash<std::string>{}(absolute.string()));
    return acquire(*dir / name, timeout, error);
}

}  // namespace pelx
