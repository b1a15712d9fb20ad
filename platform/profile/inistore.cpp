/*
 * Loads ini files through a cache of parsed documents keyed by path, and edits them under a file
 * lock. A load first compares the file's stamp with the cached one and reads the file only when
 * that does not settle the matter. An edit skips the cache, reads the file afresh under its lock,
 * writes the result and drops the cached entry. The cache is shared by all threads behind one
 * mutex, which is not held during file reads or writes. Documents are handed out as shared
 * pointers to const, so one in use outlives its cache entry.
 */
#include "inistore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "pelx/atomicfile.h"
#include "pelx/filelock.h"

namespace fs = std::filesystem;

namespace pelx::profile {
namespace {

// Coarse file-system clocks stamp several writes alike; anything this recent is
// compared by content.
constexpr long long kRacyWindowNs = 2'000'000'000LL;
constexpr size_t kMaxCached = 64;
constexpr std::chrono::milliseconds kLockTimeout{10'000};

long long nanos(const timespec& t) {
    return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

// Device and inode change when a new file is renamed over the old one. The change time also
// catches an edit after which the modification time was set back.
struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtime = 0;
    long long ctime = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp stampOf(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, nanos(st.st_mtim), nanos(st.st_ctim)};
}

// The bytes are kept so that a file read again with the same content can go on using its parsed
// document.
struct Entry {
    Stamp stamp;
    bool racy = true;
    std::string bytes;
    std::shared_ptr<const IniDocument> doc;
};

std::mutex cacheMutex;
std::map<std::string, Entry> cache;

const std::shared_ptr<const IniDocument>& emptyDocument() {
    static const auto empty = std::make_shared<const IniDocument>();
    return empty;
}

// Owns the descriptor and closes it on every way out of the reader. Copying is barred because two
// owners would close the same number twice; a negative value from a failed open is held but not
// closed.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

bool readAll(int fd, std::string* out) {
    out->clear();
    char chunk[16384];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        out->append(chunk, static_cast<size_t>(n));
        // A file that grew past the limit while read is refused all the same.
        if (out->size() > kMaxSettingsFileBytes) {
            // Lets readFile tell a file that is too large from a plain read error.
            errno = EFBIG;
            return false;
        }
    }
}

// Said once per file version, on standard error as the other libraries' warnings.
void reportOversized(const fs::path& path, const struct stat& st) {
    static std::mutex mutex;
    static std::pair<std::string, Stamp> last;
    std::lock_guard guard(mutex);
    if (last.first == path.string() && last.second == stampOf(st))
        return;
    last = {path.string(), stampOf(st)};
    std::fprintf(stderr, "pelx.profile: refusing %s: larger than %ju bytes\n", path.c_str(),
                 kMaxSettingsFileBytes);
}

// editIni needs Missing and Failed apart: a missing file is started from nothing, while a failed
// read stops the edit. loadIni treats both as empty.
enum class ReadState { Missing, Failed, Ok };

// Reads the file through one descriptor so the bytes and the stamp belong to
// the same version even while other processes rename new versions over it.
ReadState readFile(const fs::path& path, std::string* bytes, struct stat* st) {
    // Non-blocking so that a FIFO in the file's place cannot hang the caller.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadState::Missing : ReadState::Failed;
    if (::fstat(fd.get(), st) != 0 || !S_ISREG(st->st_mode))
        return ReadState::Failed;
    // The size is tested first, so a file already too large is refused without reading it; readAll
    // repeats the limit for one that grows meanwhile.
    if (static_cast<uintmax_t>(st->st_size) > kMaxSettingsFileBytes || !readAll(fd.get(), bytes)) {
        if (errno == EFBIG || st->st_size > static_cast<off_t>(kMaxSettingsFileBytes))
            reportOversized(path, *st);
        bytes->clear();
        return ReadState::Failed;
    }
    return ReadState::Ok;
}

// The real-time clock, because the result is compared with file times.
long long nowNs() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanos(now);
}

}  // namespace

std::shared_ptr<const IniDocument> loadIni(const fs::path& path) try {
    const std::string key = path.string();
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        std::lock_guard guard(cacheMutex);
        auto it = cache.find(key);
        if (it != cache.end() && !it->second.racy && it->second.stamp == stampOf(st))
            return it->second.doc;
    }

    // Taken before the read, so that a write landing during it counts as recent.
    const long long readAt = nowNs();
    std::string bytes;
    if (readFile(path, &bytes, &st) != ReadState::Ok) {
        std::lock_guard guard(cacheMutex);
        cache.erase(key);
        return emptyDocument();
    }
    const Stamp stamp = stampOf(st);
    // With a read at 100 s, a file changed at 98.5 s is racy and is read again on the next load,
    // while one changed at 97 s is settled and can be served on its stamp alone.
    const bool racy = std::max(stamp.mtime, stamp.ctime) >= readAt - kRacyWindowNs;

    std::lock_guard guard(cacheMutex);
    auto it = cache.find(key);
    std::shared_ptr<const IniDocument> doc;
    // Equal bytes keep the old parse but take the new stamp and racy flag below, which is how an
    // entry becomes settled once its file has been quiet for long enough.
    if (it != cache.end() && it->second.bytes == bytes)
        doc = it->second.doc;
    else
        doc = std::make_shared<const IniDocument>(IniDocument::parse(bytes));
    // A full cache drops the entry that comes first in path order, not the oldest, and only when a
    // new path is to be added.
    if (it == cache.end() && cache.size() >= kMaxCached)
        cache.erase(cache.begin());
    cache[key] = Entry{stamp, racy, std::move(bytes), doc};
    return doc;
} catch (const std::exception&) {  // out of memory: reads as empty
    return emptyDocument();
}

bool editIni(const fs::path& path, const std::function<bool(IniDocument&)>& edit) try {
    // Held until the function returns, so the read, the edit and the write form one step for
    // others using this lock.
    auto lock = FileLock::forFile(path, kLockTimeout);
    if (!lock)
        return false;

    std::string bytes;
    struct stat st {};
    ReadState state = readFile(path, &bytes, &st);
    if (state == ReadState::Failed)
        return false;

    IniDocument doc = IniDocument::parse(bytes);
    // Stays true when edit reports no change: nothing is written, and deleting a missing key
    // counts as success.
    bool ok = true;
    if (edit(doc))
        ok = writeFileAtomically(path, doc.serialize());
    {
        // Dropped even when nothing was written or the write failed; the next load then reads the
        // file again.
        std::lock_guard guard(cacheMutex);
        cache.erase(path.string());
    }
    return ok;
} catch (const std::exception&) {  // out of memory: the file is left as it was
    return false;
}

void flushIniCache() {
    std::lock_guard guard(cacheMutex);
    cache.clear();
}

}  // namespace pelx::profile
