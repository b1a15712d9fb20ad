#pragma once
// A file written piece by piece into a temporary file beside its target and
// renamed over it only when complete: a failed or interrupted write leaves the
// target as it was.

#include <cstdint>
#include <filesystem>
#include <span>

namespace pelx::vdi {

class StreamFile {
public:
    explicit StreamFile(std::filesystem::path target);
    ~StreamFile();  // removes the temporary file unless committed
    StreamFile(const StreamFile&) = delete;
    StreamFile& operator=(const StreamFile&) = delete;

    bool open();
    bool write(std::span<const uint8_t> bytes);
    // Flushes to disk and renames into place.
    bool commit();

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
    bool ok_ = true;
};

}  // namespace pelx::vdi
