#pragma once
// Exclusive locks between processes (and between threads of one process),
// held on a lock file. The kernel releases a lock when its holder dies, so a
// crashed program never leaves the others waiting.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace pelx {

class FileLock {
public:
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    // Waits up to `timeout` (negative: forever) for the lock on `lockFile`,
    // creating the file (mode 0600) when missing. Empty on time-out or error.
    static std::optional<FileLock> acquire(const std::filesystem::path& lockFile,
                                           std::chrono::milliseconds timeout,
                                           std::string* error = nullptr);

    // The lock that guards writes of `target`: a lock file in the session
    // directory named after the target's absolute path, so no litter is left
    // beside the user's files.
    static std::optional<FileLock> forFile(const std::filesystem::path& target,
                                           std::chrono::milliseconds timeout,
                                           std::string* error = nullptr);

    void release();

private:
    explicit FileLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace pelx
