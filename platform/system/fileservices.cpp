/*
 * Wraps std::filesystem and POSIX calls so that the failures they report come back as false, an
 * empty optional or a CreateResult, with a message where the caller passes a string for it. The
 * functions share no state; each works from its arguments, the file system and, for the program
 * search, the environment. The two that create directories let directoryExists decide in the end,
 * so a directory that was already there counts as success.
 */
#include "pelx/fileservices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "pelx/text.h"

namespace fs = std::filesystem;

namespace pelx {
namespace {

void setError(std::string* error, const std::string& what, const fs::path& path,
              const std::error_code& ec) {
    // A null `error` means that the caller wants no text. Otherwise it reads like "cannot create
    // /a/b: File exists".
    if (error)
        *error = what + " " + path.string() + ": " + ec.message();
}

// Call this straight after the failed call, before anything else can change errno.
std::error_code lastErrno() {
    return {errno, std::generic_category()};
}

}  // namespace

bool fileExists(const fs::path& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec);
}

bool directoryExists(const fs::path& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

std::optional<std::uintmax_t> fileSize(const fs::path& path) {
    std::error_code ec;
    // Links are followed, so a link to a regular file gives the size of its target.
    if (!fs::is_regular_file(path, ec))
        return std::nullopt;
    std::uintmax_t size = fs::file_size(path, ec);
    if (ec)
        return std::nullopt;
    return size;
}

bool ensureDirectory(const fs::path& path, std::string* error) {
    if (path.empty()) {
        if (error)
            *error = "no directory given";
        return false;
    }
    // Creating first and asking afterwards leaves no gap in which another process could make the
    // directory and turn this call into a failure.
    if (::mkdir(path.c_str(), 0777) == 0)
        return true;
    std::error_code ec = lastErrno();
    // EEXIST is reported for a file in the way as well as for a directory, so a second look is
    // needed.
    if (errno == EEXIST && directoryExists(path))
        return true;
    if (errno == EEXIST)
        ec = std::make_error_code(std::errc::not_a_directory);
    setError(error, "cannot create the directory", path, ec);
    return false;
}

bool makePath(const fs::path& path, std::string* error) {
    if (path.empty()) {
        if (error)
            *error = "no directory given";
        return false;
    }
    std::error_code ec;
    fs::create_directories(path, ec);
    // Judged by what is there now, since create_directories also returns false when nothing had to
    // be created.
    if (directoryExists(path))
        return true;
    // Without this, a failure that came with no code would be reported with the text for success.
    if (!ec)
        ec = std::make_error_code(std::errc::not_a_directory);
    setError(error, "cannot create the directory", path, ec);
    return false;
}

bool deleteTree(const fs::path& path, std::string* error) {
    // remove_all never follows symbolic links: a link, at the top or inside,
    // is unlinked itself.
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        setError(error, "cannot delete", path, ec);
        return false;
    }
    return true;
}

CreateResult createNewFile(const fs::path& path, std::string* error) {
    // O_EXCL also refuses a symbolic link, dangling or not, so nothing is
    // created at the far end of a link someone planted.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        ::close(fd);
        return CreateResult::Created;
    }
    // Saved before the message is built, which may change errno, because the result below depends
    // on it too.
    const int saved = errno;
    setError(error, "cannot create", path, {saved, std::generic_category()});
    return saved == EEXIST ? CreateResult::AlreadyExists : CreateResult::Failed;
}

std::string joinPath(std::string_view base, std::string_view name) {
    if (base.empty())
        return std::string(name);
    if (name.empty())
        return std::string(base);
    // Strips every slash at the joint, then adds one back: "a//" and "//b" give "a/b". A base of
    // "/" becomes empty and the added slash restores the root, so "/" and "b" give "/b".
    size_t end = base.find_last_not_of('/');
    std::string_view head =
        end == std::string_view::npos ? std::string_view() : base.substr(0, end + 1);
    size_t start = name.find_first_not_of('/');
    std::string_view tail =
        start == std::string_view::npos ? std::string_view() : name.substr(start);
    std::string joined;
    joined.reserve(head.size() + 1 + tail.size());
    joined.append(head).append("/").append(tail);
    return joined;
}

std::optional<fs::path> shortPath(const fs::path& path) {
    std::error_code ec;
    if (path.empty())
        return std::nullopt;
    fs::path canonical = fs::canonical(path, ec);
    if (ec)
        return std::nullopt;
    return canonical;
}

bool samePath(const fs::path& a, const fs::path& b) {
    auto canonicalText = [](const fs::path& p) {
        std::error_code ec;
        // Made absolute first, because weakly_canonical can leave a relative path relative when no
        // part of it exists. Links are resolved in the part that exists and the rest is only
        // normalised.
        fs::path c = fs::weakly_canonical(fs::absolute(p, ec), ec);
        if (ec)
            c = fs::absolute(p, ec).lexically_normal();
        std::string text = c.native();
        // Makes "/a/b/" equal to "/a/b". The size check keeps the root "/" from becoming empty.
        while (text.size() > 1 && text.back() == '/')
            text.pop_back();
        return text;
    };
    const std::string sa = canonicalText(a);
    const std::string sb = canonicalText(b);
    return pelx::equalsNoCase(sa, sb);
}

std::optional<std::string> findOnPath(std::string_view program) {
    if (program.empty() || program.find('/') != std::string_view::npos)
        return std::nullopt;
    const char* path = std::getenv("PATH");
    if (!path)
        return std::nullopt;
    std::string_view dirs(path);
    while (true) {
        const auto colon = dirs.find(':');
        std::string_view dir = dirs.substr(0, colon);
        // An empty entry in PATH, as in "/bin::/usr/bin", stands for the current directory.
        if (dir.empty())
            dir = ".";
        const std::string candidate = pelx::joinPath(dir, program);
        struct stat st {};
        // Directories often carry the execute bit too, so the type is checked as well. A candidate
        // that fails either test does not end the search.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        // The last entry has no colon after it, so this test comes after that entry has been
        // tried.
        if (colon == std::string_view::npos)
            break;
        dirs.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

}  // namespace pelx
