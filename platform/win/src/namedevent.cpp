// Session-wide named events: a small shared file per event holding its state
// word, waited on with a futex.

#include "pelx/win/namedevent.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "pelx/filelock.h"
#include "pelx/sessiondir.h"
#include "pelx/win/pump.h"

namespace pelx::win {

namespace {

constexpr uint32_t kMagic = 0x56455850;  // "PXEV"
constexpr size_t kMaxName = 200;

// This is the file's content as mapped by each process that uses the event, so field order and
// sizes are a shared format. The state must stay a 32-bit word, because that is what a futex waits
// on.
struct Record {
    uint32_t magic;
    uint32_t manualReset;
    std::atomic<uint32_t> state;  // 1 signalled
    uint32_t reserved;
};
// openEvent takes any other nonzero file length as damage.
static_assert(sizeof(Record) == 16);

// Names become file names: safe characters stay, the rest is %XX.
std::string fileNameOf(const std::string& name) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '_' || c == '-' || c == '.') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out + ".evt";
}

// Callers pass the plain operations, not the process-private ones, since waiter and waker may be
// in different processes.
long futex(std::atomic<uint32_t>* addr, int op, uint32_t value, const timespec* timeout) {
    return ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(addr), op, value, timeout, nullptr, 0);
}

}  // namespace

struct NamedEvent::Shared {
    Record* record = nullptr;
    // Only the mapping goes away. The file and its state stay for other processes and for later
    // opens.
    ~Shared() {
        if (record)
            ::munmap(record, sizeof(Record));
    }
};

namespace {

// Opens or makes the event's file and maps it; the bool in the result tells whether the event
// already existed. For an existing event manualReset and initiallySet are ignored, and the stored
// values hold.
std::optional<std::pair<std::unique_ptr<NamedEvent::Shared>, bool>> openEvent(
    const std::string& name, bool create, bool manualReset, bool initiallySet, std::string* error) {
    auto fail = [&](const std::string& why)
        -> std::optional<std::pair<std::unique_ptr<NamedEvent::Shared>, bool>> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (name.empty() || name.size() > kMaxName)
        return fail("an event name must have 1 to 200 bytes");
    auto dir = pelx::sessionSubdir("events", error);
    if (!dir)
        return std::nullopt;
    // Held until return, so another process can't open the file between its creation and the
    // writing of its fields.
    auto lock = FileLock::acquire(*dir / ".lock", std::chrono::milliseconds(5000), error);
    if (!lock)
        return std::nullopt;
    const auto path = *dir / fileNameOf(name);
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
    if (fd < 0)
        return fail(errno == ENOENT ? "no event named " + name : "cannot open " + path.string());
    struct stat st {};
    ::fstat(fd, &st);
    // Length 0 means not set up yet: either just created here or left empty by an earlier attempt
    // that stopped before ftruncate.
    const bool fresh = st.st_size == 0;
    if (fresh && (!create || ::ftruncate(fd, sizeof(Record)) != 0)) {
        ::close(fd);
        return fail("cannot make the event " + name);
    }
    if (!fresh && st.st_size != static_cast<off_t>(sizeof(Record))) {
        ::close(fd);
        return fail("the event file " + path.string() + " is damaged");
    }
    // The mapping outlives the descriptor, which can be closed at once.
    void* map = ::mmap(nullptr, sizeof(Record), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return fail("cannot map the event " + name);
    auto shared = std::make_unique<NamedEvent::Shared>();
    shared->record = static_cast<Record*>(map);
    if (fresh) {
        shared->record->manualReset = manualReset ? 1 : 0;
        shared->record->state.store(initiallySet ? 1 : 0);
        shared->record->magic = kMagic;
    } else if (shared->record->magic != kMagic) {
        // Returning destroys `shared`, which unmaps the record.
        return fail("the event file " + path.string() + " is damaged");
    }
    return std::make_pair(std::move(shared), !fresh);
}

}  // namespace

NamedEvent::NamedEvent(std::unique_ptr<Shared> shared, bool existed)
    : shared_(std::move(shared)), existed_(existed) {}
NamedEvent::NamedEvent(NamedEvent&&) noexcept = default;
NamedEvent& NamedEvent::operator=(NamedEvent&&) noexcept = default;
NamedEvent::~NamedEvent() = default;

std::optional<NamedEvent> NamedEvent::create(const std::string& name, bool manualReset,
                                             bool initiallySet, std::string* error) {
    auto r = openEvent(name, true, manualReset, initiallySet, error);
    if (!r)
        return std::nullopt;
    return NamedEvent(std::move(r->first), r->second);
}

std::optional<NamedEvent> NamedEvent::open(const std::string& name, std::string* error) {
    auto r = openEvent(name, false, false, false, error);
    if (!r)
        return std::nullopt;
    // Without O_CREAT the event must have existed, so the flag needs no lookup.
    return NamedEvent(std::move(r->first), true);
}

bool NamedEvent::manualReset() const {
    return shared_ && shared_->record->manualReset;
}

bool NamedEvent::set() {
    if (!shared_)
        return false;
    // Stored before the wake, so a woken waiter finds 1. All waiters are woken, and with
    // auto-reset they compete in tryConsume: of three, one takes the signal and two sleep again.
    // Setting an event that is already set adds nothing.
    shared_->record->state.store(1);
    futex(&shared_->record->state, FUTEX_WAKE, INT_MAX, nullptr);
    return true;
}

bool NamedEvent::reset() {
    if (!shared_)
        return false;
    // No wake is needed, as waiters wait only for 1.
    shared_->record->state.store(0);
    return true;
}

// Only looks; an auto-reset event stays signalled.
bool NamedEvent::isSet() const {
    return shared_ && shared_->record->state.load() == 1;
}

bool NamedEvent::tryConsume() {
    if (!shared_)
        return false;
    auto& state = shared_->record->state;
    if (shared_->record->manualReset)
        return state.load() == 1;
    uint32_t expected = 1;
    // Test and clear are one atomic step, so a single set releases at most one waiter across all
    // processes.
    return state.compare_exchange_strong(expected, 0);
}

NamedEvent::Wait NamedEvent::wait(std::chrono::milliseconds timeout) {
    if (!shared_)
        return Wait::Failed;
    using Clock = std::chrono::steady_clock;
    // A negative timeout waits without limit; zero makes one attempt and then times out.
    const bool limited = timeout.count() >= 0;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (tryConsume())
            return Wait::Signalled;
        timespec ts{};
        const timespec* tsp = nullptr;
        if (limited) {
            // Recomputed each round because FUTEX_WAIT takes a relative time. 2.5 s left gives
            // tv_sec 2 and tv_nsec 500000000.
            auto left =
                std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return Wait::TimedOut;
            ts.tv_sec = static_cast<time_t>(left.count() / 1000000000);
            ts.tv_nsec = static_cast<long>(left.count() % 1000000000);
            tsp = &ts;
        }
        // The kernel sleeps only if the state is still 0, so a set() that lands after tryConsume
        // is not missed. The return value isn't needed: after a wake, a signal or a timeout, the
        // loop tests state and clock again.
        futex(&shared_->record->state, FUTEX_WAIT, 0, tsp);
    }
}

NamedEvent::Wait NamedEvent::waitPumping(std::chrono::milliseconds timeout) {
    if (!shared_)
        return Wait::Failed;
    // The condition itself consumes an auto-reset event, so on Done the signal has already been
    // taken and must not be consumed again.
    switch (pumpUntil([this] { return tryConsume(); }, timeout, std::chrono::milliseconds(5))) {
        case PumpResult::Done:
            return Wait::Signalled;
        case PumpResult::TimedOut:
            return Wait::TimedOut;
        case PumpResult::Quit:
            return Wait::Quit;
    }
    return Wait::Failed;
}

}  // namespace pelx::win
