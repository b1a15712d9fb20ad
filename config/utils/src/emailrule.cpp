/*
 * Picks a mail client code from facts the caller has gathered, and searches PATH for an executable
 * program. The two functions are independent and keep no state.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "pelx/fileservices.h"
#include "pelx/utils/emailclient.h"

namespace pelx::utils {

int chooseEmailClient(const EmailFacts& facts) {
    bool anyAol = false;
    for (bool installed : facts.aolInstalled) anyAol = anyAol || installed;
    if (!facts.mapiAvailable && !(facts.aolEnabled && anyAol)) return EMAIL_CLIENT_NONE;
    // Here the device's choice wins over "AolEnable": a device set to a
    // client (or with no choice stored) takes an installed AOL first.
    if (facts.deviceClient && *facts.deviceClient != 0) {
        for (std::size_t i = 0; i < facts.aolInstalled.size(); ++i)
            if (facts.aolInstalled[i]) return EMAIL_CLIENT_AOL30 + static_cast<int>(i);
    }
    return EMAIL_CLIENT_MAPI;
}

std::optional<std::string> findOnPath(std::string_view program) {
    if (program.empty() || program.find('/') != std::string_view::npos) return std::nullopt;
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    std::string_view dirs(path);
    while (true) {
        const auto colon = dirs.find(':');
        std::string_view dir = dirs.substr(0, colon);
        // An empty PATH element means the current directory, as between the colons of
        // "/bin::/usr/bin".
        if (dir.empty()) dir = ".";
        const std::string candidate = pelx::joinPath(dir, program);
        struct stat st {};
        // A directory can also pass the X_OK test, hence the check for a regular file.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

}  // namespace pelx::utils
