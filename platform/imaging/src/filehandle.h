#pragma once
// A file opened once and read where a reader asks (pread), never mapped: a
// file that another program shortens meanwhile gives a read error, not a
// crash, and a large multi-page file costs nothing until a page is read.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace pelx::imaging::detail {

// Bytes read whole, not zero-filled first: pages are big.
struct FileBytes {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
    std::span<const uint8_t> span() const { return {data.get(), size}; }
};

class FileHandle {
public:
    FileHandle() = default;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    // A kit result. Files above kMaxFileBytes are refused.
    int open(const std::filesystem::path& path, bool writable = false);
    int fd() const { return fd_; }
    void close();
    // Takes over an open file (closed by the handle), e.g. a temporary one.
    int adopt(int fd);
    uint64_t size() const { return size_; }
    // Reads n bytes at `offset`; fewer when the file ends first (*got).
    int readAt(uint64_t offset, void* into, size_t n, size_t* got = nullptr) const;
    // Bytes [offset, offset + n) into `bytes` (n clipped to the file's end).
    int read(uint64_t offset, uint64_t n, FileBytes& bytes) const;
    uint64_t bytesRead() const { return bytesRead_; }
    void setSize(uint64_t size) { size_ = size; }  // after the kit wrote to the file

private:
    int fd_ = -1;
    uint64_t size_ = 0;
    mutable uint64_t bytesRead_ = 0;
};

inline constexpr uint64_t kMaxFileBytes = 1024ull * 1024 * 1024;

// The kit result for a failed write (errno): a full disk is a write error,
// anything else a failure to create the file.
int writeFailure(int error);
// Writes all of `bytes` at `offset`.
int writeAt(int fd, uint64_t offset, std::span<const uint8_t> bytes);

}  // namespace pelx::imaging::detail

namespace pelx::imaging::detail {

// Where a reader's bytes come from: a file read on demand, or bytes already
// in memory (a packed file handed to the kit).
class Source {
public:
    explicit Source(std::span<const uint8_t> memory) : memory_(memory) {}
    explicit Source(const FileHandle& file) : file_(&file) {}

    uint64_t size() const { return file_ ? file_->size() : memory_.size(); }
    bool inMemory() const { return file_ == nullptr; }
    std::span<const uint8_t> memory() const { return memory_; }
    int readAt(uint64_t offset, void* into, size_t n, size_t* got) const;
    // Bytes [offset, offset + n) clipped to the end: a view of memory, or read
    // from the file into `holder`.
    int view(uint64_t offset, uint64_t n, FileBytes& holder, std::span<const uint8_t>& out) const;
    uint64_t bytesRead() const { return file_ ? file_->bytesRead() : memoryRead_; }

private:
    std::span<const uint8_t> memory_;
    const FileHandle* file_ = nullptr;
    mutable uint64_t memoryRead_ = 0;
};

}  // namespace pelx::imaging::detail
