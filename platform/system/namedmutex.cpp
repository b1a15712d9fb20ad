#include "pelx/namedmutex.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

#include "pelx/filelock.h"
#include "pelx/sessiondir.h"

namespace fs = std::filesystem;
using namespace std::chrono;

namespace pelx {

// One per name and process, shared by every NamedMutex of that name.
struct NamedMutex::State {
    std::string name;
    fs::path file;
    mutable std::mutex guard;  // protects owner, count and lock
    std::thread::id owner;
    unsigned count = 0;
    std::optional<FileLock> lock;
};

namespace {

std::mutex registryGuard;
std::map<std::string, std::weak_ptr<NamedMutex::State>>& registry() {
    static std::map<std::string, std::weak_ptr<NamedMutex::State>> states;
    return states;
}

std::string_view withoutNamespace(std::string_view name) {
    for (std::string_view prefix : {"Local\\", "Global\\"})
        if (name.substr(0, prefix.size()) == prefix)
            return name.substr(prefix.size());
    return name;
}

std::uint64_t fnv1a(std::string_view s) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : s)
        h = (h ^ c) * 0x100000001b3ull;
    return h;
}

// Letters, digits, '-' and '_' stay; every other byte becomes %XX, so a name
// can never reach outside the directory. Windows names are case-sensitive and
// so are these. A very long name is cut and completed with its hash to stay
// within the file-name limit.
std::string escapedFileName(std::string_view name) {
    std::string escaped;
    for (unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_') {
            escaped += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            escaped += hex;
        }
    }
    if (escaped.size() > 180) {
        char hash[24];
        std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(fnv1a(name)));
        escaped = escaped.substr(0, 160) + hash;
    }
    return "mutex-" + escaped + ".lock";
}

}  // namespace

std::optional<std::string> namedMutexFileName(std::string_view name) {
    name = withoutNamespace(name);
    if (name.empty())
        return std::nullopt;
    return escapedFileName(name);
}

std::optional<NamedMutex> NamedMutex::open(std::string_view name, std::string* error) {
    auto fileName = namedMutexFileName(name);
    if (!fileName) {
        if (error)
            *error = "a named mutex needs a name";
        return std::nullopt;
    }
    auto dir = sessionSubdir("mutexes", error);
    if (!dir)
        return std::nullopt;
    fs::path file = *dir / *fileName;

    std::lock_guard lock(registryGuard);
    auto& states = registry();
    auto& slot = states[file.string()];
    std::shared_ptr<State> state = slot.lock();
    if (!state) {
        state = std::make_shared<State>();
        state->name = std::string(withoutNamespace(name));
        state->file = file;
        slot = state;
    }
    return NamedMutex(std::move(state));
}

NamedMutex::NamedMutex(std::shared_ptr<State> state) : state_(std::move(state)) {}
NamedMutex::NamedMutex(NamedMutex&&) noexcept = default;
NamedMutex& NamedMutex::operator=(NamedMutex&&) noexcept = default;

NamedMutex::~NamedMutex() {
    if (!state_)
        return;
    // The last handle of a name in this process takes the state (and any
    // ownership still held, as an abandoned mutex) with it.
    std::lock_guard lock(registryGuard);
    const std::string key = state_->file.string();
    state_.reset();
    auto& states = registry();
    auto it = states.find(key);
    if (it != states.end() && it->second.expired())
        states.erase(it);
}

bool NamedMutex::lock(milliseconds timeout) {
    if (!state_)
        return false;
    const auto me = std::this_thread::get_id();
    {
        std::lock_guard lock(state_->guard);
        if (state_->count > 0 && state_->owner == me) {
            ++state_->count;
            return true;
        }
    }
    // Every acquire opens its own descriptor, so the file lock also keeps the
    // other threads of this process out until the owner lets go.
    auto fileLock = FileLock::acquire(state_->file, timeout);
    if (!fileLock)
        return false;
    std::lock_guard lock(state_->guard);
    state_->lock = std::move(fileLock);
    state_->owner = me;
    state_->count = 1;
    return true;
}

WaitResult NamedMutex::wait(DWORD timeoutMs) {
    if (!state_)
        return WaitResult::Failed;
    milliseconds timeout = timeoutMs == kInfiniteWait ? milliseconds(-1) : milliseconds(timeoutMs);
    return lock(timeout) ? WaitResult::Signaled : WaitResult::TimedOut;
}

bool NamedMutex::unlock() {
    if (!state_)
        return false;
    std::lock_guard lock(state_->guard);
    if (state_->count == 0 || state_->owner != std::this_thread::get_id())
        return false;
    if (--state_->count == 0) {
        state_->owner = {};
        state_->lock.reset();
    }
    return true;
}

bool NamedMutex::ownedByCurrentThread() const {
    return lockCount() > 0;
}

unsigned NamedMutex::lockCount() const {
    if (!state_)
        return 0;
    std::lock_guard lock(state_->guard);
    return state_->owner == std::this_thread::get_id() ? state_->count : 0;
}

const std::string& NamedMutex::name() const {
    static const std::string none;
    return state_ ? state_->name : none;
}

NamedMutexLock::NamedMutexLock(std::string_view name, milliseconds timeout)
    : own_(NamedMutex::open(name)) {
    if (own_) {
        mutex_ = &*own_;
        owns_ = mutex_->lock(timeout);
    }
}

NamedMutexLock::NamedMutexLock(NamedMutex& mutex, milliseconds timeout)
    : mutex_(&mutex), owns_(mutex.lock(timeout)) {}

NamedMutexLock::~NamedMutexLock() {
    unlock();
}

void NamedMutexLock::unlock() {
    if (owns_)
        mutex_->unlock();
    owns_ = false;
}

}  // namespace pelx
