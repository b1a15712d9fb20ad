/*
 * Collects bytes in a hidden temporary file and swaps it in for the target at the end. Call open,
 * then write as often as needed, then commit. The first failed write sticks in ok_, so later
 * writes do nothing and commit refuses.
 */
#include "streamfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace fs = std::filesystem;

namespace pelx::vdi {

StreamFile::StreamFile(fs::path target) : target_(std::move(target)) {}

StreamFile::~StreamFile() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!temp_.empty())
        ::unlink(temp_.c_str());
}

bool StreamFile::open() {
    struct stat st {};
    // Renaming would replace a read-only file: refuse as a plain write would.
    if (::stat(target_.c_str(), &st) == 0 &&
        (!S_ISREG(st.st_mode) || ::access(target_.c_str(), W_OK) != 0))
        return false;
    const fs::path dir = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    // Kept in the target's own directory, since rename cannot cross file systems.
    std::string name = (dir / ("." + target_.filename().string() + ".XXXXXX")).string();
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0)
        return false;
    temp_ = name;
    // The mask can only be read by setting it. mkstemp creates the file for its owner alone; a
    // mask of 022 gives the usual 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
    return true;
}

bool StreamFile::write(std::span<const uint8_t> bytes) {
    while (ok_ && !bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok_ = false;
        else
            bytes = bytes.subspan(static_cast<size_t>(n));
    }
    return ok_;
}

bool StreamFile::commit() {
    if (fd_ < 0 || !ok_ || ::fsync(fd_) != 0)
        return false;
    // Forgotten before closing, so the destructor cannot close it twice.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || ::rename(temp_.c_str(), target_.c_str()) != 0)
        return false;
    // Nothing is left for the destructor to unlink.
    temp_.clear();
    return true;
}

}  // namespace pelx::vdi
