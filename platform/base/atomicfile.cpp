#include "pelx/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace pelx {
namespace {

void setError(std::string* error, const std::string& what, const fs::path& path) {
    if (error) *error = what + " " + path.string() + ": " + std::strerror(errno);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

mode_t currentUmask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

bool writeFileAtomically(const fs::path& target, std::string_view bytes, std::string* error) {
    fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string tmpl = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        setError(error, "cannot create a temporary file beside", target);
        return false;
    }
    struct stat st {};
    mode_t mode = (::stat(target.c_str(), &st) == 0) ? (st.st_mode & 07777)
                                                      : (0666 & ~currentUmask());
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (!ok) setError(error, "cannot write", target);
    if (::close(fd) != 0 && ok) {
        setError(error, "cannot write", target);
        ok = false;
    }
    if (ok && ::rename(tmpl.c_str(), target.c_str()) != 0) {
        setError(error, "cannot replace", target);
        ok = false;
    }
    if (!ok) {
        ::unlink(tmpl.c_str());
        return false;
    }
    // Make the rename itself durable.
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool readWholeFile(const fs::path& path, std::string* contents, std::string* error) {
    contents->clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        setError(error, "cannot read", path);
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    *contents = std::move(buffer).str();
    return true;
}

}  // namespace pelx
