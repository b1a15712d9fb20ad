#include "pelx/atomicfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace pelx {
namespace {

// A temporary file whose lock is free this long after its last change is
// stale even when a process of its writer's id runs (the id was reused).
constexpr time_t kStaleAfterSeconds = 60;

void setError(std::string* error, const std::string& what, const fs::path& path) {
    if (error)
        *error = what + " " + path.string() + ": " + std::strerror(errno);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

mode_t currentUmask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// ".NAME.tmp-" : every temporary file of NAME starts so, followed by the
// writer's process id, '-' and six random characters.
std::string temporaryPrefix(const fs::path& target) {
    return "." + target.filename().string() + ".tmp-";
}

// The writer's process id in a temporary name, or 0 when the name is not one.
pid_t writerOf(std::string_view name, std::string_view prefix) {
    if (name.substr(0, prefix.size()) != prefix)
        return 0;
    name.remove_prefix(prefix.size());
    const size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9 || name.size() != dash + 7)
        return 0;
    pid_t pid = 0;
    for (char c : name.substr(0, dash)) {
        if (c < '0' || c > '9')
            return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

bool processGone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// A temporary file is stale when nobody holds its lock (a writer holds it from
// creation to rename) and its writer is gone or it is old.
void removeIfStale(const fs::path& path, pid_t writer) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        (processGone(writer) || st.st_mtime + kStaleAfterSeconds < ::time(nullptr)))
        ::unlink(path.c_str());
    ::close(fd);
}

void removeStaleTemporaries(const fs::path& dir, const fs::path& target) {
    // readdir, not a directory_iterator: a folder of thousands of pages is
    // looked through at every save, so no path is made per entry.
    const std::string prefix = temporaryPrefix(target);
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    while (const dirent* e = ::readdir(d))
        if (e->d_name[0] == '.')
            if (pid_t writer = writerOf(e->d_name, prefix))
                removeIfStale(dir / e->d_name, writer);
    ::closedir(d);
}

}  // namespace

bool writeFileAtomically(const fs::path& target, std::string_view bytes, std::string* error) {
    fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    // Renaming over a file we may not write would replace it all the same.
    if (exists && ::access(target.c_str(), W_OK) != 0) {
        setError(error, "cannot write the read-only file", target);
        return false;
    }
    removeStaleTemporaries(dir, target);
    std::string tmpl =
        (dir / (temporaryPrefix(target) + std::to_string(::getpid()) + "-XXXXXX")).string();
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        setError(error, "cannot create a temporary file beside", target);
        return false;
    }
    // Held until the rename, so that nobody takes the file for a crashed write's.
    ::flock(fd, LOCK_EX | LOCK_NB);
    mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~currentUmask());
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (!ok)
        setError(error, "cannot write", target);
    if (ok && ::rename(tmpl.c_str(), target.c_str()) != 0) {
        setError(error, "cannot replace", target);
        ok = false;
    }
    const int err = errno;
    if (!ok)
        ::unlink(tmpl.c_str());
    // The bytes are on disk (fsync), so a failing close loses nothing.
    ::close(fd);
    if (!ok) {
        errno = err;  // callers map it to their status
        return false;
    }
    // Make the rename itself durable.
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool readWholeFile(const fs::path& path, std::string* contents, std::string* error,
                   uintmax_t limit) {
    contents->clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        setError(error, "cannot read", path);
        return false;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && static_cast<uintmax_t>(st.st_size) > limit) {
        errno = EFBIG;
        setError(error, "refusing to read the oversized file", path);
        return false;
    }
    try {
        std::ostringstream buffer;
        buffer << in.rdbuf();
        *contents = std::move(buffer).str();
    } catch (const std::exception&) {  // out of memory
        contents->clear();
        errno = ENOMEM;
        setError(error, "cannot read", path);
        return false;
    }
    if (contents->size() > limit) {
        contents->clear();
        errno = EFBIG;
        setError(error, "refusing to read the oversized file", path);
        return false;
    }
    return true;
}

}  // namespace pelx
