// Registered window messages: one list of names per session, a name's number
// is 0xC000 plus its line in the list.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core.h"
#include "log.h"
#include "pelx/filelock.h"
#include "pelx/text.h"

using namespace pelx::win::detail;

namespace {

constexpr size_t kMaxNameLength = 255;

// Looks the name up in the list file, appending it when missing. 0 on failure.
UINT lookupOrAppend(const std::string& dir, const std::string& key) {
    auto lock = pelx::FileLock::acquire(dir + "/messages.lock", std::chrono::milliseconds(5000));
    if (!lock)
        return 0;
    const std::string path = dir + "/messages.txt";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return 0;
    std::string content;
    char buf[8192];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        content.append(buf, static_cast<size_t>(n));
    // A line cut short by a crash holds no registration: nobody got its number.
    size_t complete = content.rfind('\n');
    complete = complete == std::string::npos ? 0 : complete + 1;
    UINT index = 0;
    for (size_t at = 0; at < complete; ++index) {
        size_t end = content.find('\n', at);
        if (content.compare(at, end - at, key) == 0) {
            ::close(fd);
            return WM_REGISTERED_FIRST + index;
        }
        at = end + 1;
    }
    if (WM_REGISTERED_FIRST + index > WM_REGISTERED_LAST) {
        ::close(fd);
        return 0;
    }
    const std::string line = key + '\n';
    bool ok = ::ftruncate(fd, static_cast<off_t>(complete)) == 0 &&
              ::pwrite(fd, line.data(), line.size(), static_cast<off_t>(complete)) ==
                  static_cast<ssize_t>(line.size());
    ::close(fd);
    return ok ? WM_REGISTERED_FIRST + index : 0;
}

}  // namespace

UINT RegisterWindowMessage(const char* name) {
    if (!name || !*name)
        return 0;
    std::string key = pelx::toLowerAscii(name);
    if (key.size() > kMaxNameLength || key.find_first_of("\r\n") != std::string::npos)
        return 0;
    auto session = currentSession();
    if (!session)
        return 0;
    std::lock_guard lk(session->atomMutex);
    auto it = session->registered.find(key);
    if (it != session->registered.end())
        return it->second;
    const UINT number = lookupOrAppend(session->dir, key);
    if (number)
        session->registered.emplace(key, number);
    return number;
}
