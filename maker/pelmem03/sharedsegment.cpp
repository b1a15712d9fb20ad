/*
 * Opens, joins and removes named shared memory whose header records which processes use it. Two
 * locks divide the work: a lock file covers making, joining and leaving, while a mutex inside the
 * header covers the payload afterwards. Each open enters the process in the header's table or
 * raises its use count, and the destructor takes that back, removing the name when no live user is
 * left. Entries of ended processes are cleared by both, so a crash does not keep old contents
 * alive.
 */
#include "pelx/sharedsegment.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "pelx/filelock.h"
#include "pelx/processid.h"
#include "pelx/sessiondir.h"
#include "pelx/textbuffer.h"

namespace pelx {
namespace {

constexpr uint32_t kMagic = 0x47535850;  // "PXSG"
constexpr uint32_t kVersion = 1;
constexpr int kMaxAttached = 256;
constexpr auto kOpenTimeout = std::chrono::seconds(10);

// One process using the segment. A pid of 0 marks a free entry, and `uses` counts the opens within
// that process.
struct Attached {
    int32_t pid;
    uint32_t uses;
    uint64_t startTime;
};

// The result becomes part of system-wide names, so processes must compute it identically to find
// the same segment.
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
    // '~' is not an allowed character, so an altered name cannot equal an unaltered one: "a/b"
    // becomes "a_b~" plus eight hex digits, while "a_b" stays as it is. The result has at most 120
    // + 9 = 129 characters.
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

// Reads errno at the time of the call, so it must come before any further call that could change
// it.
std::string errnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

}  // namespace

// Shared by every process that maps the segment, so a change of layout needs a new kVersion. It
// holds offsets and no pointers, since each process maps it at its own address.
struct SharedSegment::Header {
    uint32_t magic;
    uint32_t version;
    uint64_t payloadOffset;
    uint64_t payloadSize;
    char kind[32];
    pthread_mutex_t mutex;
    Attached attached[kMaxAttached];
};

std::string SharedSegment::systemName(const std::string& kind, const std::string& name) {
    auto dir = sessionDir();
    if (!dir)
        return {};
    std::error_code ec;
    // Different spellings of one directory, such as through a symbolic link, must hash alike; the
    // plain path serves when resolving fails.
    auto canonical = std::filesystem::weakly_canonical(*dir, ec);
    const std::string where = ec ? dir->string() : canonical.string();
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "/pelx-%u-%016llx-", static_cast<unsigned>(::geteuid()),
                  static_cast<unsigned long long>(fnv1a64(where)));
    return prefix + safeName(kind) + "-" + safeName(name);
}

std::unique_ptr<SharedSegment> SharedSegment::open(const std::string& kind, const std::string& name,
                                                   std::size_t payloadSize, const Initializer& init,
                                                   std::string* error) {
    auto lockDir = sessionSubdir("shm", error);
    if (!lockDir)
        return nullptr;
    // Declared before the file lock, so on an early return the lock is released first and the
    // destructor can take it again.
    std::unique_ptr<SharedSegment> seg(new SharedSegment);
    seg->systemName_ = systemName(kind, name);
    seg->lockPath_ = (*lockDir / (safeName(kind) + "-" + safeName(name) + ".lock")).string();

    // Making, checking and joining happen under one lock file, so a process
    // that dies half-way leaves nothing the next one misreads.
    auto fileLock = FileLock::acquire(seg->lockPath_, kOpenTimeout, error);
    if (!fileLock)
        return nullptr;

    seg->fd_ =
        ::shm_open(seg->systemName_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (seg->fd_ < 0) {
        setError(error, errnoText("cannot open shared memory " + seg->systemName_));
        return nullptr;
    }
    struct stat st {};
    if (::fstat(seg->fd_, &st) != 0) {
        setError(error, errnoText("cannot examine shared memory " + seg->systemName_));
        return nullptr;
    }
    if (st.st_uid != ::geteuid()) {
        setError(error, "shared memory " + seg->systemName_ + " belongs to another user");
        return nullptr;
    }
    if ((st.st_mode & 077) != 0)
        ::fchmod(seg->fd_, 0600);

    // Rounds the header up to a multiple of 64: 4192 bytes would give 4224, and 4224 stays 4224.
    const uint64_t offset = (sizeof(Header) + 63) / 64 * 64;
    // Stays true for a segment just created, which has size 0, and for one too short to hold a
    // header.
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
        bool anyoneAlive = false;
        // The table is read only after the header has proved to be of this layout. If every entry
        // turns out dead, the segment is remade even though its contents are intact.
        if (valid) {
            for (auto& a : h->attached) {
                if (a.pid == 0)
                    continue;
                if (ProcessId{a.pid, a.startTime}.isAlive())
                    anyoneAlive = true;
                else
                    a = Attached{};
            }
        }
        if (valid && anyoneAlive) {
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
        // Process-shared, because several processes lock it through their own mappings; robust, so
        // a holder's death is reported instead of blocking the others for good; error-checking, so
        // a thread locking twice gets an error instead of hanging.
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK);
        pthread_mutex_init(&h->mutex, &attr);
        pthread_mutexattr_destroy(&attr);
        if (init)
            init(std::span<std::byte>(static_cast<std::byte*>(p) + offset, payloadSize));
        // Written last: if the maker dies earlier, the magic is still zero from the truncation and
        // the next opener starts afresh.
        h->magic = kMagic;
        seg->header_ = h;
        seg->mappedSize_ = total;
        seg->created_ = true;
    }

    Header* h = seg->header_;
    // Uses the size in the header, not the argument, because a joined segment keeps the size it
    // was made with.
    seg->payload_ =
        std::span<std::byte>(reinterpret_cast<std::byte*>(h) + h->payloadOffset, h->payloadSize);
    const ProcessId me = ProcessId::self();
    Attached* slot = nullptr;
    // The search goes on past a free entry, since this process's own may come later: with entry 0
    // free and entry 3 ours, entry 3 is taken. A second entry would split the use count.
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
    // A new entry starts at 0 uses and the increment below makes it 1; a second open in this
    // process makes it 2.
    if (slot->pid == 0)
        *slot = Attached{me.pid, 0, me.startTime};
    ++slot->uses;
    return seg;
}

SharedSegment::~SharedSegment() {
    // Null when open failed before mapping was complete; only the descriptor is then left to
    // close.
    if (header_) {
        auto fileLock = FileLock::acquire(lockPath_, kOpenTimeout);
        const ProcessId me = ProcessId::self();
        bool anyoneElse = false;
        for (auto& a : header_->attached) {
            if (a.pid == 0)
                continue;
            if (a.pid == me.pid && a.startTime == me.startTime) {
                // With two opens the count goes from 2 to 1 and the name stays; at 0 the entry is
                // freed for another process.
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
    // Leaves the source without a mutex, so only one of the two guards unlocks.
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
        // Needed before the unlock: a robust mutex unlocked without it becomes permanently
        // unusable. The caller holds the lock here and learns of the death through the flag.
        pthread_mutex_consistent(m);
        return Guard(m, true);
    }
    // A null mutex keeps this guard's destructor from unlocking what the same thread already holds
    // through an outer guard.
    if (rc != 0)
        return Guard(nullptr, false);
    return Guard(m, false);
}

}  // namespace pelx
