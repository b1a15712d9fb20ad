/*
 * Appends one line for each load or unload call to a log, so MVCASLoad(7) adds "load 7". Both
 * calls return 0 even when the log cannot be written.
 */
#include "pelcas03.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "pelx/sessiondir.h"

namespace {

LONG record(const char* call, DWORD reserved) {
    std::error_code ec;
    const auto dir = pelx::dataRoot() / "fax";
    std::filesystem::create_directories(dir, ec);
    // O_APPEND puts each line at the current end, even with several processes writing.
    const int fd =
        ::open((dir / "pelcas03.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const std::string line = std::string(call) + " " + std::to_string(reserved) + "\n";
        (void)!::write(fd, line.data(), line.size());
        ::close(fd);
    }
    return 0;
}

}  // namespace

extern "C" {

LONG MVCASLoad(DWORD reserved) {
    return record("load", reserved);
}

LONG MVCASUnLoad(DWORD reserved) {
    return record("unload", reserved);
}

}  // extern "C"
