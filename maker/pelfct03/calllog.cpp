/*
 * Appends text lines to log files in the data root's fax folder, making folder and file when
 * needed.
 */
#include "calllog.h"

#include <fcntl.h>
#include <unistd.h>

#include "pelx/sessiondir.h"

namespace pelx::fax {

std::filesystem::path faxDir() {
    return pelx::dataRoot() / "fax";
}

bool appendLine(const std::string& name, const std::string& line) {
    std::error_code ec;
    // The error is not read: without the folder the open below fails and gives false.
    std::filesystem::create_directories(faxDir(), ec);
    // One write with O_APPEND: lines of several programs never mix.
    const int fd =
        ::open((faxDir() / name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::string text = line + "\n";
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

}  // namespace pelx::fax
