/*
 * Keeps one parsed copy of the registry file and decides whether it is still good. current()
 * compares the file's stamp with that of the last load and parses again when they differ; modify()
 * does the same under the file lock, lets a callback change the tree and then replaces the file.
 * Setting loaded_ to false is how a tree that no longer matches the file is thrown away. Handles
 * are kept apart from the tree, as paths for findKey to look up, so a reload does not touch them.
 * The caller holds mutex() throughout.
 */
#include "regstore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>

#include "logging.h"
#include "pelx/atomicfile.h"
#include "pelx/filelock.h"
#include "pelx/sessiondir.h"

Q_LOGGING_CATEGORY(lcRegistry, "pelx.registry", QtWarningMsg)

namespace fs = std::filesystem;

namespace pelx::registry {
namespace {

// Long enough for any writer to finish, short enough that a wedged lock
// surfaces as a failed write instead of a hung program.
constexpr std::chrono::milliseconds kLockTimeout{10000};

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A full disk, for one, comes out as ERROR_WRITE_FAULT.
LONG statusFromErrno(int err) {
    return (err == EACCES || err == EPERM || err == EROFS) ? ERROR_ACCESS_DENIED
                                                           : ERROR_WRITE_FAULT;
}

}  // namespace

fs::path registryPath() {
    return dataRoot() / "registry.reg";
}

// Two stamps of a missing file are equal, so its absence is remembered like any other state. A
// file swapped in by a rename normally shows by its inode, even at equal size and modification
// time.
bool Store::Stamp::operator==(const Stamp& o) const {
    return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size &&
           sameTime(mtime, o.mtime) && sameTime(ctime, o.ctime);
}

Store& Store::instance() {
    static Store store;
    return store;
}

Store::Stamp Store::stampOf(const fs::path& path) {
    Stamp s;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    s.ctime = st.st_ctim;
    return s;
}

void Store::load(const fs::path& path) {
    path_ = path;
    // Set at once, for loads that fail as well: the failure is kept with its stamp and not tried
    // again until the stamp changes.
    loaded_ = true;
    loadStatus_ = ERROR_SUCCESS;
    doc_ = Document{};
    stamp_ = Stamp{};

    // Read through one descriptor so the stamp belongs to the text read.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        // No file yet means an empty registry: the status stays ERROR_SUCCESS and the stamp keeps
        // exists at false.
        if (err != ENOENT) {
            loadStatus_ = ERROR_ACCESS_DENIED;
            qCWarning(lcRegistry, "cannot read %s: %s", path.c_str(), std::strerror(err));
            stamp_ = stampOf(path);
        }
        return;
    }
    struct stat st {};
    std::string text;
    bool ok = ::fstat(fd, &st) == 0;
    // O_NONBLOCK lets the open return even for a pipe without a writer; anything but a regular
    // file is turned away here.
    if (ok && !S_ISREG(st.st_mode)) {
        ok = false;
        errno = EISDIR;
    }
    if (ok && static_cast<uintmax_t>(st.st_size) > kMaxSettingsFileBytes) {
        ok = false;
        errno = EFBIG;
    }
    if (ok) {
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            text.append(buf, static_cast<size_t>(n));
            if (text.size() > kMaxSettingsFileBytes) {  // grew while read
                ok = false;
                errno = EFBIG;
                break;
            }
        }
    }
    // Saved now, because close() may change errno.
    const int err = errno;
    ::close(fd);
    if (!ok) {
        // Never write over a file we could not read: it would lose its keys.
        text.clear();
        text.shrink_to_fit();
        if (err == EFBIG) {
            loadStatus_ = ERROR_FILE_TOO_LARGE;
            qCWarning(lcRegistry, "refusing %s: larger than %ju bytes", path.c_str(),
                      kMaxSettingsFileBytes);
        } else {
            loadStatus_ = ERROR_ACCESS_DENIED;
            qCWarning(lcRegistry, "cannot read %s: %s", path.c_str(), std::strerror(err));
        }
        stamp_ = stampOf(path);
        return;
    }
    // This stamp was taken before the first read, so a write that lands during the read shows as a
    // difference at the next current(), which loads again.
    stamp_.exists = true;
    stamp_.dev = st.st_dev;
    stamp_.ino = st.st_ino;
    stamp_.size = st.st_size;
    stamp_.mtime = st.st_mtim;
    stamp_.ctime = st.st_ctim;
    doc_ = parseRegistryText(text);
    if (doc_.unreadCount > 0)
        qCWarning(lcRegistry, "%s: %zu line(s) not understood; they are kept as they are",
                  path.c_str(), doc_.unreadCount);
}

const Document* Store::current(LONG* status) {
    const fs::path path = registryPath();
    // The path is compared as well, since registryPath() is worked out anew on each call.
    if (!loaded_ || path != path_ || !(stampOf(path) == stamp_)) {
        try {
            load(path);
        } catch (const std::exception&) {  // out of memory: nothing half-parsed is kept
            doc_ = Document{};
            loaded_ = false;
            loadStatus_ = ERROR_NOT_ENOUGH_MEMORY;
            if (status)
                *status = loadStatus_;
            return nullptr;
        }
    }
    if (status)
        *status = loadStatus_;
    return loadStatus_ == ERROR_SUCCESS ? &doc_ : nullptr;
}

LONG Store::modify(const std::function<LONG(Document& doc, bool* changed)>& change) {
    std::string error;
    if (!ensureDataRoot(&error)) {
        qCWarning(lcRegistry, "%s", error.c_str());
        return ERROR_WRITE_FAULT;
    }
    // The lock comes before current(): were the tree read first, another process could write in
    // between and this rewrite would drop its change.
    const fs::path path = registryPath();
    auto lock = FileLock::forFile(path, kLockTimeout, &error);
    if (!lock) {
        qCWarning(lcRegistry, "%s", error.c_str());
        return ERROR_WRITE_FAULT;
    }
    LONG status = ERROR_SUCCESS;
    if (!current(&status))
        return status;

    bool changed = false;
    LONG result = ERROR_SUCCESS;
    std::string text;
    try {
        result = change(doc_, &changed);
        // Without a change the tree still matches the file and its stamp, so it stays loaded.
        if (!changed)
            return result;
        text = formatRegistryText(doc_);
    } catch (...) {
        loaded_ = false;  // a change half made in memory is forgotten: the file is the truth
        throw;
    }

    if (!writeFileAtomically(path, text, &error)) {
        // Taken before the logging can overwrite it.
        const int err = errno;
        qCWarning(lcRegistry, "%s", error.c_str());
        loaded_ = false;  // forget the change: the file is the truth
        return statusFromErrno(err);
    }
    // Still under the lock, so the stamp is that of our own write.
    stamp_ = stampOf(path);
    return result;
}

HKEY Store::addHandle(std::vector<std::string> path) {
    auto handle = std::make_unique<RegKeyHandle>();
    handle->path = std::move(path);
    // Taken before the move empties the pointer. The map owns the object, whose address stays the
    // same when the map grows.
    HKEY key = handle.get();
    handles_.emplace(key, std::move(handle));
    return key;
}

bool Store::removeHandle(HKEY key) {
    return handles_.erase(key) > 0;
}

bool Store::pathOf(HKEY key, std::vector<std::string>* path) const {
    if (key == HKEY_LOCAL_MACHINE) {
        path->clear();
        return true;
    }
    // The handle serves only as a lookup key, so a closed or made-up one is not dereferenced.
    auto it = handles_.find(key);
    if (it == handles_.end())
        return false;
    *path = it->second->path;
    return true;
}

// An empty path gives the root. The pointer leads into the tree and must not be used after the
// next load.
const Key* findKey(const Key& root, const std::vector<std::string>& path) {
    const Key* key = &root;
    for (const auto& name : path) {
        key = key->child(name);
        if (!key)
            return nullptr;
    }
    return key;
}

Key* findKey(Key& root, const std::vector<std::string>& path) {
    return const_cast<Key*>(findKey(static_cast<const Key&>(root), path));
}

}  // namespace pelx::registry
