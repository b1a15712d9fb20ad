#pragma once
// The process's view of the registry file: the parsed tree, brought up to date
// whenever the file changed on disk, the read-modify-write of every change,
// and the table of open key handles.

#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "pelx/registry.h"
#include "regtext.h"

// An open key: the path of names below HKEY_LOCAL_MACHINE, so a handle stays
// good when another process rewrote the file.
struct RegKeyHandle {
    std::vector<std::string> path;
};

namespace pelx::registry {

class Store {
public:
    static Store& instance();

    // Every call below expects this to be held.
    std::mutex& mutex() { return mutex_; }

    // The tree as the file holds it now; null when the file exists but cannot
    // be read (*status says why).
    const Document* current(LONG* status);

    // Runs `change` on the newest tree under the file lock and writes the file
    // when it reports a change. `change` must leave the tree untouched when it
    // fails.
    LONG modify(const std::function<LONG(Document& doc, bool* changed)>& change);

    HKEY addHandle(std::vector<std::string> path);
    bool removeHandle(HKEY key);
    // The path of an open handle (empty for HKEY_LOCAL_MACHINE).
    bool pathOf(HKEY key, std::vector<std::string>* path) const;

private:
    struct Stamp {
        bool exists = false;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        timespec mtime{};
        timespec ctime{};
        bool operator==(const Stamp& o) const;
    };
    static Stamp stampOf(const std::filesystem::path& path);
    void load(const std::filesystem::path& path);

    std::mutex mutex_;
    std::filesystem::path path_;
    Stamp stamp_;
    bool loaded_ = false;
    LONG loadStatus_ = ERROR_SUCCESS;
    Document doc_;
    std::unordered_map<HKEY, std::unique_ptr<RegKeyHandle>> handles_;
};

// Walks `path` from the root; null when a key on it does not exist.
const Key* findKey(const Key& root, const std::vector<std::string>& path);
Key* findKey(Key& root, const std::vector<std::string>& path);

}  // namespace pelx::registry
