/*
 * Picks directories from the environment and creates them on demand. The session directory must
 * pass every check in privateDir before its path is handed out, and subdirectories are made only
 * beneath one that passed. The data root gets no owner or mode check. Failures come back as an
 * empty result, with a message if the caller gave a string for it.
 */
#include "pelx/sessiondir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace fs = std::filesystem;

namespace pelx {
namespace {

// A variable set to an empty string counts as unset, so the next choice in the order is tried.
std::string envOr(const char* name, const std::string& fallback = {}) {
    const char* value = std::getenv(name);
    return (value && *value) ? std::string(value) : fallback;
}

void setError(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
}

// The mask drops the file type bits, so a directory's 040755 prints as "0755"; four digits and the
// NUL fit the buffer.
std::string octal(unsigned mode) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04o", mode & 07777);
    return buf;
}

// Creates `dir` with mode 0700 if it is missing and checks that it is a real
// directory of ours that nobody else can enter.
std::optional<fs::path> privateDir(const fs::path& dir, bool makeParents, std::string* error) {
    if (makeParents && dir.has_parent_path()) {
        std::error_code ec;
        // The error is not looked at: if the parents are still missing, the mkdir below fails and
        // reports it.
        fs::create_directories(dir.parent_path(), ec);
    }
    // An existing entry is let through here, whatever it is; the checks that follow decide whether
    // it will do.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        setError(error, "cannot create the session directory " + dir.string() + ": " +
                            std::strerror(errno));
        return std::nullopt;
    }
    struct stat st {};
    // lstat looks at the entry itself. With stat, a symbolic link to a directory would pass the
    // next test.
    if (::lstat(dir.c_str(), &st) != 0) {
        setError(error, "cannot examine the session directory " + dir.string() + ": " +
                            std::strerror(errno));
        return std::nullopt;
    }
    if (!S_ISDIR(st.st_mode)) {
        setError(error, "the session directory " + dir.string() +
                            " is not a directory (or is a symbolic link); remove it or set "
                            "PELX_SESSION_DIR");
        return std::nullopt;
    }
    if (st.st_uid != ::geteuid()) {
        setError(error, "the session directory " + dir.string() + " belongs to another user (uid " +
                            std::to_string(st.st_uid) + "); remove it or set PELX_SESSION_DIR");
        return std::nullopt;
    }
    // No group or other bit may be set: 0755 & 077 is 055 and is refused, 0700 gives 0 and passes.
    if ((st.st_mode & 077) != 0) {
        setError(error, "the session directory " + dir.string() + " is open to other users (mode " +
                            octal(st.st_mode) + "); make it private with: chmod 700 " +
                            dir.string());
        return std::nullopt;
    }
    return dir;
}

}  // namespace

std::optional<fs::path> sessionDir(std::string* error) {
    // Parents are created for this override alone; the two fallbacks expect theirs to exist.
    // Making the path absolute keeps the result valid after a change of working directory.
    if (std::string explicitDir = envOr("PELX_SESSION_DIR"); !explicitDir.empty())
        return privateDir(fs::absolute(explicitDir), true, error);
    if (std::string runtime = envOr("XDG_RUNTIME_DIR"); !runtime.empty())
        return privateDir(fs::path(runtime) / "pelx", false, error);
    return privateDir(fs::path("/tmp") / ("pelx-" + std::to_string(::geteuid())), false, error);
}

std::optional<fs::path> sessionSubdir(const std::string& name, std::string* error) {
    auto base = sessionDir(error);
    if (!base)
        return std::nullopt;
    fs::path dir = *base / name;
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        setError(error, "cannot create " + dir.string() + ": " + std::strerror(errno));
        return std::nullopt;
    }
    return dir;
}

fs::path dataRoot() {
    if (std::string root = envOr("PELX_ROOT"); !root.empty())
        return fs::absolute(root);
    if (std::string data = envOr("XDG_DATA_HOME"); !data.empty())
        return fs::path(data) / "pelx";
    return fs::path(envOr("HOME", "/tmp")) / ".local" / "share" / "pelx";
}

std::optional<fs::path> ensureDataRoot(std::string* error) {
    fs::path root = dataRoot();
    std::error_code ec;
    fs::create_directories(root, ec);
    // The outcome is judged by what is there now, not by the creation call. This call also resets
    // ec, so a plain file in the way gives a message without a system reason.
    if (!fs::is_directory(root, ec)) {
        setError(error, "cannot create the data root " + root.string() +
                            (ec ? ": " + ec.message() : std::string()));
        return std::nullopt;
    }
    return root;
}

}  // namespace pelx
