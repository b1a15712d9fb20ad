/*
 * C-style wrappers that turn null and empty paths into plain failure values before passing the
 * work to the pelx file functions. Only the existence test and the copying of a version string
 * have logic of their own.
 */
#include "pelx/utils/fileservices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pelx/fileservices.h"
#include "pelx/utils/textbuffers.h"
#include "utilslog.h"

BOOL FileExists(const char* path) {
    if (!path || !*path)
        return FALSE;
    // Without O_NONBLOCK, opening a named pipe that has no writer would hang the caller. Opening
    // the file, rather than only looking it up, also tests the read permission.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return FALSE;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    ::close(fd);
    return regular ? TRUE : FALSE;
}

long long FileSizeOf(const char* path) {
    if (!path || !*path)
        return -1;
    const auto size = pelx::fileSize(path);
    return size ? static_cast<long long>(*size) : -1;
}

BOOL EnsureDirectory(const char* path) {
    return path && *path && pelx::ensureDirectory(path) ? TRUE : FALSE;
}

BOOL MakePath(const char* path) {
    return path && *path && pelx::makePath(path) ? TRUE : FALSE;
}

BOOL DeleteTree(const char* path) {
    return path && *path && pelx::deleteTree(path) ? TRUE : FALSE;
}

std::optional<pelx::Module> LoadLibraryInOwnDirectory(const char* path) {
    // The dynamic linker finds a library's own dependencies through its run
    // path, not the current directory, so nothing needs switching here.
    if (!path || !*path)
        return std::nullopt;
    std::string error;
    auto module = pelx::Module::load(path, &error);
    if (!module)
        qCWarning(pelx::utils::lcUtils) << error.c_str();
    return module;
}

int GetFileVersionString(const char* path, const char* name, char* buffer, std::size_t size) {
    if (!buffer || size == 0)
        return 0;
    // Emptied before the other checks, so each later failure leaves the caller a terminated empty
    // string.
    buffer[0] = '\0';
    if (!path || !name)
        return 0;
    const auto text = pelx::utils::fileVersionString(path, name);
    if (!text)
        return 0;
    CopyTextBounded(buffer, text->c_str(), size);
    // Measured after the copy: the answer is the length of the text as cut, not of the full
    // version string.
    return static_cast<int>(std::strlen(buffer));
}
