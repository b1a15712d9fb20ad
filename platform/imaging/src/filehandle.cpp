/*
 * Reads and writes files through descriptors at explicit offsets, and gives readers one interface
 * over a file or bytes already in memory. An open or adopted descriptor belongs to its FileHandle,
 * which closes it on destruction or before taking another. Source passes a request to its
 * FileHandle when it has one and otherwise clips it against its memory span; it owns neither.
 * Opening or adopting must succeed before reading, as the size taken there bounds the clipped
 * reads.
 */
#include "filehandle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "pelx/imaging/kitresult.h"

namespace pelx::imaging::detail {

FileHandle::~FileHandle() {
    close();
}

void FileHandle::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

int FileHandle::open(const std::filesystem::path& path, bool writable) {
    close();
    fd_ = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return kErrFileNotFound;
        return writable ? kErrFileCreate : kErrFileRead;
    }
    // From here on a failure leaves the descriptor held, with size_ at 0, until the next close().
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
        return kErrFileRead;
    if (uint64_t(st.st_size) > kMaxFileBytes)
        return kErrImageTooLarge;
    size_ = uint64_t(st.st_size);
    return kSuccess;
}

// Loops because pread may return fewer bytes than asked; a zero return is the file's end and still
// a success. *got is set only on success.
int FileHandle::readAt(uint64_t offset, void* into, size_t n, size_t* got) const {
    size_t done = 0;
    auto* out = static_cast<uint8_t*>(into);
    while (done < n) {
        ssize_t r = ::pread(fd_, out + done, n - done, off_t(offset + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return kErrFileRead;
        if (r == 0)
            break;
        done += size_t(r);
    }
    bytesRead_ += done;
    if (got)
        *got = done;
    return kSuccess;
}

int FileHandle::read(uint64_t offset, uint64_t n, FileBytes& bytes) const {
    // Testing the offset first keeps the subtraction from wrapping: with size_ 100, offset 90 and
    // n 20 give 10 bytes, offset 100 gives none.
    n = offset < size_ ? std::min(n, size_ - offset) : 0;
    bytes.data.reset(new (std::nothrow) uint8_t[std::max<size_t>(size_t(n), 1)]);
    if (!bytes.data)
        return kErrNoMemory;
    // A file that shrank meanwhile is read as it is now.
    return readAt(offset, bytes.data.get(), size_t(n), &bytes.size);
}

int writeFailure(int error) {
    return (error == ENOSPC || error == EDQUOT || error == EIO || error == EFBIG) ? kErrFileWrite
                                                                                  : kErrFileCreate;
}

int writeAt(int fd, uint64_t offset, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(offset + done));
        if (w < 0 && errno == EINTR)
            continue;
        // A write that makes no progress counts as a full disk; otherwise the loop might never
        // end.
        if (w <= 0)
            return writeFailure(w < 0 ? errno : ENOSPC);
        done += size_t(w);
    }
    return kSuccess;
}

}  // namespace pelx::imaging::detail

namespace pelx::imaging::detail {

int Source::readAt(uint64_t offset, void* into, size_t n, size_t* got) const {
    if (file_)
        return file_->readAt(offset, into, n, got);
    size_t count =
        offset < memory_.size() ? size_t(std::min<uint64_t>(n, memory_.size() - offset)) : 0;
    if (count)
        std::memcpy(into, memory_.data() + offset, count);
    memoryRead_ += count;
    if (got)
        *got = count;
    return kSuccess;
}

// `out` points into the source's memory or into `holder`, so it is valid only as long as that
// storage.
int Source::view(uint64_t offset, uint64_t n, FileBytes& holder,
                 std::span<const uint8_t>& out) const {
    if (file_) {
        int rc = file_->read(offset, n, holder);
        out = holder.span();
        return rc;
    }
    if (offset >= memory_.size()) {
        out = {};
        return kSuccess;
    }
    out = memory_.subspan(size_t(offset), size_t(std::min<uint64_t>(n, memory_.size() - offset)));
    return kSuccess;
}

}  // namespace pelx::imaging::detail

namespace pelx::imaging::detail {

// The descriptor is owned even when fstat fails. It must not be this handle's own, which close()
// would shut first.
int FileHandle::adopt(int fd) {
    close();
    fd_ = fd;
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return kErrFileRead;
    size_ = uint64_t(st.st_size);
    return kSuccess;
}

}  // namespace pelx::imaging::detail
