/*
 * Keeps a table of windows in a memory-mapped file that several processes of one user share. A
 * header is followed by fixed-size slots, and a handle combines a slot index with a generation, so
 * a handle to a freed slot stops matching once the slot is reused. Adding, full reads, and title
 * or relation changes hold a file lock, while lookups and flag changes work on atomics without it.
 * A slot is filled first and its handle stored last, which makes it visible to readers. Slots of
 * dead processes are reclaimed when a window is added or a snapshot taken.
 */
#include "windowtable.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "log.h"
#include "pelx/textbuffer.h"
#include "procstat.h"

namespace fs = std::filesystem;

namespace pelx::win::detail {

namespace {
constexpr uint32_t kMagic = 0x54575850;  // "PXWT"
constexpr uint32_t kVersion = 1;
// A handle is the generation shifted left by 12, plus the slot index. Generation 16 in slot 5
// gives 65536 + 5 = 65541, or 0x10005.
constexpr uint32_t kSlotBits = 12;
constexpr uint32_t kFirstGeneration = 16;  // keeps every handle above 0xFFFF
// Works out to 524287, which keeps the top bit of a handle clear, so it stays positive as a signed
// 32-bit number.
constexpr uint32_t kLastGeneration = 0x7FFFFFFF >> kSlotBits;
constexpr auto kLockWait = std::chrono::milliseconds(5000);

// The length is bounded by the field, so a field filled to its last byte without a terminator is
// still read correctly.
std::string readField(const char* src, size_t capacity) {
    return std::string(src, strnlen(src, capacity));
}
}  // namespace

// This is the layout in the file, shared by each process that maps it. Any change to it or to Slot
// needs a new kVersion, or processes would misread each other's data.
struct WindowTable::Header {
    uint32_t magic;
    uint32_t version;
    uint32_t slotCount;
    uint32_t slotSize;
    // Creation counter, advanced under the file lock.
    uint64_t nextSeq;
    uint32_t nextSlot;
    // Highest slot index used so far. It is never lowered, and scans stop there instead of walking
    // the whole table.
    std::atomic<uint32_t> highWater;
    uint8_t reserved[32];
};
static_assert(sizeof(WindowTable::Header) == 64);

struct WindowTable::Slot {
    std::atomic<uint32_t> hwnd;  // 0: free
    // Survives when the slot is freed, so the next window there gets a different handle.
    uint32_t generation;
    uint32_t pid;
    uint32_t tid;
    uint32_t parent;
    uint32_t owner;
    uint32_t style;
    uint32_t exStyle;
    std::atomic<uint32_t> flags;
    uint32_t reserved;
    uint64_t seq;
    // Together with pid this identifies the process, because the system can give the same pid to a
    // later one.
    uint64_t startTime;
    char className[128];
    char title[256];
    uint8_t pad[72];
};
static_assert(sizeof(WindowTable::Slot) == 512);
// An atomic built on a hidden lock would keep that lock in one process's memory and not protect
// data shared between processes.
static_assert(std::atomic<uint32_t>::is_always_lock_free);

size_t WindowTable::recordSize() {
    return sizeof(Slot);
}

// Creates or attaches to the table. The file lock is held until return, so a second process cannot
// map the file between its sizing and the writing of its header. Returns null and fills error, if
// given, on failure.
std::unique_ptr<WindowTable> WindowTable::open(const fs::path& dir, std::string* error) {
    std::unique_ptr<WindowTable> table(new WindowTable);
    table->lockPath_ = dir / "windows.lock";
    table->ownStart_ = processStartTime(::getpid());
    const fs::path path = dir / "windows.tab";
    const size_t size = sizeof(Header) + size_t(kSlots) * sizeof(Slot);

    auto guard = table->lock();
    if (!guard) {
        if (error)
            *error = "cannot lock the window table in " + dir.string();
        return nullptr;
    }
    // O_NOFOLLOW makes the open fail if the last path component is a symbolic link, and mode 0600
    // keeps other users out.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (error)
            *error = "cannot open " + path.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    // Checks the opened descriptor rather than the path, so the file examined is the one that gets
    // mapped.
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error)
            *error = path.string() + " is not a file of this user";
        return nullptr;
    }
    // An empty file is new. ftruncate extends it with zero bytes, so each slot starts free with
    // generation 0.
    const bool fresh = st.st_size == 0;
    if (fresh && ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        ::close(fd);
        if (error)
            *error = "cannot size " + path.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    if (!fresh && static_cast<size_t>(st.st_size) != size) {
        ::close(fd);
        if (error)
            *error = path.string() + " has an unknown layout; remove it";
        return nullptr;
    }
    // The mapping stays valid after the descriptor is closed.
    void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) {
        if (error)
            *error = "cannot map " + path.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    table->map_ = map;
    table->mapSize_ = size;
    table->header_ = static_cast<Header*>(map);
    Header* h = table->header_;
    if (fresh) {
        h->magic = kMagic;
        h->version = kVersion;
        h->slotCount = kSlots;
        h->slotSize = sizeof(Slot);
        h->nextSeq = 1;
        // Slot 0 is never handed out, so allocation starts at 1.
        h->nextSlot = 1;
        h->highWater.store(0);
    } else if (h->magic != kMagic || h->version != kVersion || h->slotCount != kSlots ||
               h->slotSize != sizeof(Slot)) {
        if (error)
            *error = path.string() + " has an unknown layout; remove it";
        return nullptr;  // the destructor unmaps
    }
    return table;
}

WindowTable::~WindowTable() {
    if (map_)
        ::munmap(map_, mapSize_);
}

// The lock is held as long as the returned object lives, so callers keep it in a local variable.
// An empty result means the wait failed, and callers then give up.
std::optional<FileLock> WindowTable::lock() const {
    std::string error;
    auto l = FileLock::acquire(lockPath_, kLockWait, &error);
    if (!l)
        qCWarning(lcWin, "window table: %s", error.c_str());
    return l;
}

// Does no range check; the index must be below kSlots.
WindowTable::Slot* WindowTable::slot(uint32_t index) const {
    auto* base = reinterpret_cast<char*>(map_) + sizeof(Header);
    return reinterpret_cast<Slot*>(base + size_t(index) * sizeof(Slot));
}

// Returns null for a stale handle: 0x10005 no longer matches once slot 5 holds 0x11005. The
// acquire load pairs with the release store in add, so a matching handle means the fields written
// before it are visible too.
WindowTable::Slot* WindowTable::find(HWND hwnd) const {
    const uint32_t index = hwnd & (kSlots - 1);
    if (index == 0 || (hwnd >> kSlotBits) < kFirstGeneration)
        return nullptr;
    Slot* s = slot(index);
    return s->hwnd.load(std::memory_order_acquire) == hwnd ? s : nullptr;
}

// Frees the slots of processes that no longer run. The caller must hold the file lock.
void WindowTable::sweepLocked(void (*onDeadProcess)(pid_t, void*), void* context) {
    const pid_t self = ::getpid();
    std::map<std::pair<uint32_t, uint64_t>, bool> alive;  // (pid, start) -> verdict
    const uint32_t high = header_->highWater.load();
    for (uint32_t i = 1; i <= high && i < kSlots; ++i) {
        Slot* s = slot(i);
        if (s->hwnd.load(std::memory_order_acquire) == 0)
            continue;
        const uint32_t pid = s->pid;
        bool live;
        if (pid == static_cast<uint32_t>(self)) {
            // An entry with our pid but another start time was left by an earlier process that had
            // the same pid.
            live = s->startTime == ownStart_;
        } else {
            auto key = std::make_pair(pid, s->startTime);
            // One verdict per process and sweep, so a process with many windows is checked once
            // and the callback is not repeated for it.
            auto it = alive.find(key);
            if (it == alive.end()) {
                live = aliveCached(pid, s->startTime);
                alive.emplace(key, live);
                // Only a pid that runs no process at all gives up its socket.
                if (!live && onDeadProcess && processStartTime(static_cast<pid_t>(pid)) == 0)
                    onDeadProcess(static_cast<pid_t>(pid), context);
            } else {
                live = it->second;
            }
        }
        if (!live)
            s->hwnd.store(0, std::memory_order_release);
    }
}

// Remembers a positive verdict for one second. A call 0.4 s after a full check needs just
// pidExists, while one after 1.2 s runs processAlive again. Negative verdicts are not kept.
bool WindowTable::aliveCached(uint32_t pid, uint64_t startTime) {
    constexpr auto kTrust = std::chrono::seconds(1);
    const auto now = std::chrono::steady_clock::now();
    auto it = verified_.find(pid);
    if (it != verified_.end() && it->second.startTime == startTime &&
        now - it->second.at < kTrust && pidExists(static_cast<pid_t>(pid)))
        return true;
    if (!processAlive(static_cast<pid_t>(pid), startTime)) {
        verified_.erase(pid);
        return false;
    }
    verified_[pid] = Verified{startTime, now};
    return true;
}

// Returns the new handle, or 0 if the lock cannot be had or no slot is free.
HWND WindowTable::add(const TableEntry& entry, uint64_t* seqOut) {
    auto guard = lock();
    if (!guard)
        return 0;
    // Sweeping first lets slots of dead processes be used again at once.
    sweepLocked(nullptr, nullptr);
    uint32_t index = 0;
    // The search goes round from where the last one ended, so a freed slot is not reused
    // immediately. It tries slots 1 to kSlots - 1 once each and skips 0 when wrapping.
    for (uint32_t n = 0; n < kSlots - 1; ++n) {
        uint32_t candidate = header_->nextSlot;
        if (candidate == 0 || candidate >= kSlots)
            candidate = 1;
        header_->nextSlot = candidate + 1 >= kSlots ? 1 : candidate + 1;
        if (slot(candidate)->hwnd.load(std::memory_order_acquire) == 0) {
            index = candidate;
            break;
        }
    }
    if (index == 0)
        return 0;
    Slot* s = slot(index);
    // A slot never used goes from 0 to 1 and is raised to 16; after 524287 the count starts again
    // at 16.
    uint32_t gen = s->generation + 1;
    if (gen < kFirstGeneration || gen > kLastGeneration)
        gen = kFirstGeneration;
    s->generation = gen;
    s->pid = static_cast<uint32_t>(::getpid());
    s->tid = entry.tid;
    s->parent = entry.parent;
    s->owner = entry.owner;
    s->style = entry.style;
    s->exStyle = entry.exStyle;
    s->flags.store(entry.flags);
    s->seq = header_->nextSeq++;
    if (seqOut)
        *seqOut = s->seq;
    s->startTime = ownStart_;
    copyField(entry.className, s->className, sizeof s->className, CutAt::Character);
    copyField(entry.title, s->title, sizeof s->title, CutAt::Character);
    const HWND hwnd = (gen << kSlotBits) | index;
    // Raised before the handle is published, so a scan that can see the window also reaches its
    // slot.
    if (header_->highWater.load() < index)
        header_->highWater.store(index);
    // Must stay the last write, or readers without the lock could find the handle with half-filled
    // fields.
    s->hwnd.store(hwnd, std::memory_order_release);
    return hwnd;
}

// Ignores stale handles and windows of other processes.
void WindowTable::remove(HWND hwnd) {
    Slot* s = find(hwnd);
    if (!s || s->pid != static_cast<uint32_t>(::getpid()))
        return;
    // Invalid everywhere at once; the lock only orders us with allocators.
    s->hwnd.store(0, std::memory_order_release);
}

void WindowTable::removeAllOfProcess(pid_t pid) {
    const uint32_t high = header_->highWater.load();
    for (uint32_t i = 1; i <= high && i < kSlots; ++i) {
        Slot* s = slot(i);
        if (s->hwnd.load(std::memory_order_acquire) != 0 && s->pid == static_cast<uint32_t>(pid))
            s->hwnd.store(0, std::memory_order_release);
    }
}

// Takes no lock: it copies the fields, then checks that the slot still carries the handle. Outputs
// stay untouched on failure, so callers preset them.
bool WindowTable::lookup(HWND hwnd, uint32_t* pid, uint32_t* tid, uint32_t* flags) const {
    Slot* s = find(hwnd);
    if (!s)
        return false;
    const uint32_t p = s->pid, t = s->tid, f = s->flags.load();
    // A slot reused meanwhile no longer carries the handle.
    if (s->hwnd.load(std::memory_order_acquire) != hwnd)
        return false;
    // Hides windows of an ended process even before a sweep frees them. Our own pid needs no
    // check.
    if (p != static_cast<uint32_t>(::getpid()) && !pidExists(static_cast<pid_t>(p)))
        return false;
    if (pid)
        *pid = p;
    if (tid)
        *tid = t;
    if (flags)
        *flags = f;
    return true;
}

uint32_t WindowTable::ownerOf(HWND hwnd) const {
    uint32_t pid = 0;
    return lookup(hwnd, &pid, nullptr, nullptr) ? pid : 0;
}

// Clears before setting, so a bit in both masks ends up set. Flags 3 with clear 1 and set 4 become
// 6.
void WindowTable::setFlags(HWND hwnd, uint32_t set, uint32_t clear) {
    Slot* s = find(hwnd);
    if (!s)
        return;
    s->flags.fetch_and(~clear);
    s->flags.fetch_or(set);
}

// The lookup turns away dead handles without waiting for the lock. The slot is searched again
// afterwards, as it may have been freed or reused during the wait.
std::optional<TableEntry> WindowTable::get(HWND hwnd) const {
    if (!lookup(hwnd, nullptr, nullptr, nullptr))
        return std::nullopt;
    auto guard = lock();
    if (!guard)
        return std::nullopt;
    Slot* s = find(hwnd);
    if (!s)
        return std::nullopt;
    TableEntry e;
    e.hwnd = hwnd;
    e.pid = s->pid;
    e.tid = s->tid;
    e.parent = s->parent;
    e.owner = s->owner;
    e.style = s->style;
    e.exStyle = s->exStyle;
    e.flags = s->flags.load();
    e.seq = s->seq;
    e.className = readField(s->className, sizeof s->className);
    e.title = readField(s->title, sizeof s->title);
    return e;
}

void WindowTable::setTitle(HWND hwnd, std::string_view title) {
    auto guard = lock();
    if (!guard)
        return;
    if (Slot* s = find(hwnd))
        copyField(title, s->title, sizeof s->title, CutAt::Character);
}

// The four fields change under one lock, so get and snapshot never see a mix of old and new.
void WindowTable::setRelations(HWND hwnd, HWND parent, HWND owner, DWORD style, DWORD exStyle) {
    auto guard = lock();
    if (!guard)
        return;
    if (Slot* s = find(hwnd)) {
        s->parent = parent;
        s->owner = owner;
        s->style = style;
        s->exStyle = exStyle;
    }
}

// An empty result can mean no windows or a failed lock. The callback runs while the file lock is
// held.
std::vector<TableEntry> WindowTable::snapshot(void (*onDeadProcess)(pid_t, void*), void* context) {
    std::vector<TableEntry> out;
    auto guard = lock();
    if (!guard)
        return out;
    sweepLocked(onDeadProcess, context);
    const uint32_t high = header_->highWater.load();
    for (uint32_t i = 1; i <= high && i < kSlots; ++i) {
        Slot* s = slot(i);
        const HWND hwnd = s->hwnd.load(std::memory_order_acquire);
        if (hwnd == 0)
            continue;
        TableEntry e;
        e.hwnd = hwnd;
        e.pid = s->pid;
        e.tid = s->tid;
        e.parent = s->parent;
        e.owner = s->owner;
        e.style = s->style;
        e.exStyle = s->exStyle;
        e.flags = s->flags.load();
        e.seq = s->seq;
        e.className = readField(s->className, sizeof s->className);
        e.title = readField(s->title, sizeof s->title);
        out.push_back(std::move(e));
    }
    // Slot order is not creation order once slots are reused, so entries are sorted by sequence
    // number, oldest first.
    std::sort(out.begin(), out.end(),
              [](const TableEntry& a, const TableEntry& b) { return a.seq < b.seq; });
    return out;
}

// Counts without the lock and without a sweep, so windows of ended processes may still be
// included.
size_t WindowTable::usedSlots() const {
    size_t n = 0;
    const uint32_t high = header_->highWater.load();
    for (uint32_t i = 1; i <= high && i < kSlots; ++i)
        if (slot(i)->hwnd.load(std::memory_order_acquire) != 0)
            ++n;
    return n;
}

}  // namespace pelx::win::detail
