#include "pelx/sharedsegment.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

#include "pelx/filelock.h"
#include "pelx/processid.h"
#include "pelx/sessiondir.h"
#include "pelx/textbuffer.h"

namespace pelx {
namespace {

constexpr uint32_t kMagic = 0x47535850;  // "PXSG"
constexpr uint32_t kVersion = 2;
constexpr int kMaxAttached = 256;
constexpr auto kOpenTimeout = std::chrono::seconds(10);
constexpr const char* kShmDir = "/dev/shm";
constexpr const char* kNamePrefix = "pelx-";
constexpr const char* kTokenFile = "name-token";
constexpr size_t kTokenChars = 32;

struct Attached {
    int32_t pid;
    uint32_t uses;
    uint64_t startTime;
};

uint64_t fnv1a64(std::string_view s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Characters a shared-memory name may safely hold; anything else becomes '_'
// and a hash of the original keeps distinct names distinct.
std::string safeName(const std::string& name) {
    std::string out;
    bool changed = false;
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-' || c == '.';
        out += ok ? c : '_';
        changed |= !ok;
    }
    if (out.size() > 120) {
        out.resize(120);
        changed = true;
    }
    if (changed || out.empty()) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "~%08x", static_cast<unsigned>(fnv1a64(name)));
        out += buf;
    }
    return out;
}

void setError(std::string* error, const std::string& text) {
    if (error)
        *error = text;
}

std::string errnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

bool isToken(std::string_view t) {
    if (t.size() != kTokenChars)
        return false;
    for (char c : t)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// The session's secret part of every segment name: random, made by the first
// process that needs it and kept in the private session folder, so that no
// other user can know the names (and make them first to block the session).
std::optional<std::string> sessionToken(const std::filesystem::path& dir, std::string* error) {
    const std::string path = (dir / kTokenFile).string();
    for (int attempt = 0; attempt < 4; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0) {
            char buf[kTokenChars + 2];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            ::close(fd);
            if (n > 0 && isToken(std::string_view(buf, static_cast<size_t>(n))))
                return std::string(buf, kTokenChars);
            ::unlink(path.c_str());  // damaged: a new one replaces it
            continue;
        }
        if (errno != ENOENT) {
            setError(error, errnoText("cannot read " + path));
            return std::nullopt;
        }
        unsigned char random[kTokenChars / 2];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
            setError(error, errnoText("cannot make a name for shared memory"));
            return std::nullopt;
        }
        char token[kTokenChars + 1];
        for (size_t i = 0; i < sizeof random; ++i)
            std::snprintf(token + 2 * i, 3, "%02x", random[i]);
        // Written whole beside the final name and linked into place, so a
        // reader never sees half a token and two makers agree on one.
        const std::string temp = path + "." + std::to_string(::getpid()) + "." + token + ".tmp";
        const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0) {
            setError(error, errnoText("cannot write " + temp));
            return std::nullopt;
        }
        const bool written = ::write(out, token, kTokenChars) == static_cast<ssize_t>(kTokenChars);
        ::close(out);
        const bool linked = written && (::link(temp.c_str(), path.c_str()) == 0 || errno == EEXIST);
        ::unlink(temp.c_str());
        if (!linked) {
            setError(error, errnoText("cannot write " + path));
            return std::nullopt;
        }
    }
    setError(error, "cannot settle on a name for shared memory in " + dir.string());
    return std::nullopt;
}

// Why a segment cannot be used when its name belongs to another user.
std::string takenByOtherUser(const std::string& name, uid_t owner) {
    return "shared memory " + std::string(kShmDir) + name + " belongs to user " +
           std::to_string(owner) +
           ", who made it before this session could; the session cannot use it (end that "
           "user's programs or remove the file)";
}

}  // namespace

struct SharedSegment::Header {
    uint32_t magic;
    uint32_t version;
    uint64_t payloadOffset;
    uint64_t payloadSize;
    char kind[32];
    // The segment's lock file, through which its session opens it: a sweep
    // of abandoned segments takes it too.
    char lockPath[512];
    pthread_mutex_t mutex;
    Attached attached[kMaxAttached];
};

std::string SharedSegment::systemName(const std::string& kind, const std::string& name) {
    auto dir = sessionSubdir("shm");
    if (!dir)
        return {};
    auto token = sessionToken(*dir, nullptr);
    if (!token)
        return {};
    return "/" + std::string(kNamePrefix) + *token + "-" + safeName(kind) + "-" + safeName(name);
}

namespace {

bool anyoneAlive(const Attached (&attached)[kMaxAttached]) {
    for (const auto& a : attached)
        if (a.pid != 0 && ProcessId{a.pid, a.startTime}.isAlive())
            return true;
    return false;
}

// Removes `entry` of /dev/shm when it is one of this user's segments and
// every process that had it open has ended.
void removeIfAbandoned(const std::string& entry) {
    const std::string name = "/" + entry;
    const int fd = ::shm_open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0);
    if (fd < 0)
        return;
    struct stat st {};
    std::string lockPath;
    bool abandoned = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        static_cast<size_t>(st.st_size) >= sizeof(SharedSegment::Header)) {
        void* p = ::mmap(nullptr, sizeof(SharedSegment::Header), PROT_READ, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED) {
            const auto* h = static_cast<const SharedSegment::Header*>(p);
            // One being made (not valid yet) or of another layout is left alone.
            if (h->magic == kMagic && h->version == kVersion &&
                h->lockPath[sizeof h->lockPath - 1] == '\0' && h->lockPath[0] == '/') {
                lockPath = h->lockPath;
                abandoned = !anyoneAlive(h->attached);
            }
            ::munmap(p, sizeof(SharedSegment::Header));
        }
    }
    ::close(fd);
    if (!abandoned)
        return;
    const std::filesystem::path lock(lockPath);
    std::error_code ec;
    if (!std::filesystem::is_directory(lock.parent_path(), ec)) {
        // Its session folder (and with it the name's token) is gone: nobody
        // can open it any more.
        ::shm_unlink(name.c_str());
        return;
    }
    // A process of that session may be opening it right now: decide under
    // the lock it opens with, and look again.
    auto held = FileLock::acquire(lock, std::chrono::milliseconds(0));
    if (!held)
        return;
    const int again = ::shm_open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0);
    if (again < 0)
        return;
    bool still = false;
    if (::fstat(again, &st) == 0 &&
        static_cast<size_t>(st.st_size) >= sizeof(SharedSegment::Header)) {
        void* p = ::mmap(nullptr, sizeof(SharedSegment::Header), PROT_READ, MAP_SHARED, again, 0);
        if (p != MAP_FAILED) {
            const auto* h = static_cast<const SharedSegment::Header*>(p);
            still = h->magic == kMagic && h->version == kVersion && !anyoneAlive(h->attached);
            ::munmap(p, sizeof(SharedSegment::Header));
        }
    }
    ::close(again);
    if (still)
        ::shm_unlink(name.c_str());
}

// Once per process and session: segments that programs which ended without
// closing them (killed, or leaving without running destructors) left behind.
void sweepAbandonedSegments(const std::filesystem::path& sessionShmDir) {
    static std::mutex m;
    static std::set<std::string> swept;
    {
        std::lock_guard lk(m);
        if (!swept.insert(sessionShmDir.string() + "\n" + std::to_string(::getpid())).second)
            return;
    }
    DIR* d = ::opendir(kShmDir);
    if (!d)
        return;
    std::vector<std::string> entries;
    while (dirent* e = ::readdir(d))
        if (std::strncmp(e->d_name, kNamePrefix, std::strlen(kNamePrefix)) == 0)
            entries.emplace_back(e->d_name);
    ::closedir(d);
    for (const auto& entry : entries)
        removeIfAbandoned(entry);
}

}  // namespace

std::unique_ptr<SharedSegment> SharedSegment::open(const std::string& kind, const std::string& name,
                                                   std::size_t payloadSize, const Initializer& init,
                                                   std::string* error) {
    auto lockDir = sessionSubdir("shm", error);
    if (!lockDir)
        return nullptr;
    auto token = sessionToken(*lockDir, error);
    if (!token)
        return nullptr;
    sweepAbandonedSegments(*lockDir);
    std::unique_ptr<SharedSegment> seg(new SharedSegment);
    seg->systemName_ =
        "/" + std::string(kNamePrefix) + *token + "-" + safeName(kind) + "-" + safeName(name);
    seg->lockPath_ = (*lockDir / (safeName(kind) + "-" + safeName(name) + ".lock")).string();

    // Making, checking and joining happen under one lock file, so a process
    // that dies half-way leaves nothing the next one misreads.
    auto fileLock = FileLock::acquire(seg->lockPath_, kOpenTimeout, error);
    if (!fileLock)
        return nullptr;

    seg->fd_ =
        ::shm_open(seg->systemName_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (seg->fd_ < 0) {
        const int saved = errno;
        struct stat other {};
        if (saved == EACCES && ::lstat((kShmDir + seg->systemName_).c_str(), &other) == 0 &&
            other.st_uid != ::geteuid()) {
            setError(error, takenByOtherUser(seg->systemName_, other.st_uid));
            return nullptr;
        }
        errno = saved;
        setError(error, errnoText("cannot open shared memory " + seg->systemName_));
        return nullptr;
    }
    struct stat st {};
    if (::fstat(seg->fd_, &st) != 0) {
        setError(error, errnoText("cannot examine shared memory " + seg->systemName_));
        return nullptr;
    }
    if (st.st_uid != ::geteuid()) {
        setError(error, takenByOtherUser(seg->systemName_, st.st_uid));
        return nullptr;
    }
    if ((st.st_mode & 077) != 0)
        ::fchmod(seg->fd_, 0600);

    const uint64_t offset = (sizeof(Header) + 63) / 64 * 64;
    bool fresh = true;
    if (static_cast<uint64_t>(st.st_size) >= offset) {
        void* p = ::mmap(nullptr, st.st_size, PROT_READ | PROT_WRITE, MAP_SHARED, seg->fd_, 0);
        if (p == MAP_FAILED) {
            setError(error, errnoText("cannot map shared memory " + seg->systemName_));
            return nullptr;
        }
        auto* h = static_cast<Header*>(p);
        bool valid = h->magic == kMagic && h->version == kVersion && h->payloadOffset == offset &&
                     h->payloadOffset + h->payloadSize <= static_cast<uint64_t>(st.st_size) &&
                     std::strncmp(h->kind, kind.c_str(), sizeof h->kind - 1) == 0;
        bool someoneAlive = false;
        if (valid) {
            for (auto& a : h->attached) {
                if (a.pid == 0)
                    continue;
                if (ProcessId{a.pid, a.startTime}.isAlive())
                    someoneAlive = true;
                else
                    a = Attached{};
            }
        }
        if (valid && someoneAlive) {
            seg->header_ = h;
            seg->mappedSize_ = st.st_size;
            fresh = false;
        } else {
            ::munmap(p, st.st_size);
        }
    }
    if (fresh) {
        const uint64_t total = offset + payloadSize;
        // Truncating to nothing first zeroes whatever an earlier session left.
        if (::ftruncate(seg->fd_, 0) != 0 ||
            ::ftruncate(seg->fd_, static_cast<off_t>(total)) != 0) {
            setError(error, errnoText("cannot size shared memory " + seg->systemName_));
            ::shm_unlink(seg->systemName_.c_str());
            return nullptr;
        }
        void* p = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, seg->fd_, 0);
        if (p == MAP_FAILED) {
            setError(error, errnoText("cannot map shared memory " + seg->systemName_));
            ::shm_unlink(seg->systemName_.c_str());
            return nullptr;
        }
        auto* h = static_cast<Header*>(p);
        h->version = kVersion;
        h->payloadOffset = offset;
        h->payloadSize = payloadSize;
        pelx::copyField(kind, h->kind, sizeof h->kind);
        // A path too long to keep leaves the field empty: the sweep then
        // leaves the segment to its own session.
        if (seg->lockPath_.size() < sizeof h->lockPath)
            std::memcpy(h->lockPath, seg->lockPath_.c_str(), seg->lockPath_.size() + 1);
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK);
        pthread_mutex_init(&h->mutex, &attr);
        pthread_mutexattr_destroy(&attr);
        if (init)
            init(std::span<std::byte>(static_cast<std::byte*>(p) + offset, payloadSize));
        h->magic = kMagic;
        seg->header_ = h;
        seg->mappedSize_ = total;
        seg->created_ = true;
    }

    Header* h = seg->header_;
    seg->payload_ =
        std::span<std::byte>(reinterpret_cast<std::byte*>(h) + h->payloadOffset, h->payloadSize);
    const ProcessId me = ProcessId::self();
    Attached* slot = nullptr;
    for (auto& a : h->attached) {
        if (a.pid == me.pid && a.startTime == me.startTime) {
            slot = &a;
            break;
        }
        if (!slot && a.pid == 0)
            slot = &a;
    }
    if (!slot) {
        setError(error, "too many processes use shared memory " + seg->systemName_);
        return nullptr;
    }
    if (slot->pid == 0)
        *slot = Attached{me.pid, 0, me.startTime};
    ++slot->uses;
    return seg;
}

SharedSegment::~SharedSegment() {
    if (header_) {
        auto fileLock = FileLock::acquire(lockPath_, kOpenTimeout);
        const ProcessId me = ProcessId::self();
        bool anyoneElse = false;
        for (auto& a : header_->attached) {
            if (a.pid == 0)
                continue;
            if (a.pid == me.pid && a.startTime == me.startTime) {
                if (a.uses > 0 && --a.uses == 0)
                    a = Attached{};
                else
                    anyoneElse = true;  // another handle of this process
            } else if (ProcessId{a.pid, a.startTime}.isAlive()) {
                anyoneElse = true;
            } else {
                a = Attached{};
            }
        }
        // Like a named mapping whose last handle closes: the name goes away.
        // Without the lock (its session directory was removed, as a test's
        // is) nobody can be opening the segment through it either.
        if (!anyoneElse)
            ::shm_unlink(systemName_.c_str());
        ::munmap(header_, mappedSize_);
    }
    if (fd_ >= 0)
        ::close(fd_);
}

SharedSegment::Guard::Guard(Guard&& other) noexcept
    : mutex_(other.mutex_), ownerDied_(other.ownerDied_) {
    other.mutex_ = nullptr;
}

SharedSegment::Guard::~Guard() {
    if (mutex_)
        pthread_mutex_unlock(static_cast<pthread_mutex_t*>(mutex_));
}

SharedSegment::Guard SharedSegment::lock() {
    auto* m = &header_->mutex;
    int rc = pthread_mutex_lock(m);
    if (rc == EOWNERDEAD) {
        pthread_mutex_consistent(m);
        return Guard(m, true);
    }
    if (rc != 0)
        return Guard(nullptr, false);
    return Guard(m, false);
}

}  // namespace pelx
