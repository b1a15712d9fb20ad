// Finding "prodinfo.ini": beside the module, else through its indirection file.

#include <filesystem>
#include <system_error>

#include "names.h"
#include "pelx/module.h"
#include "state.h"
#include "textops.h"

namespace fs = std::filesystem;

namespace pelx::config {

std::string moduleFilePath(HINSTANCE module) {
    char path[4096];
    return GetModulePathOf(module, path, sizeof path) ? std::string(path) : std::string();
}

// The error code overload does not throw on file system errors; a path that cannot be examined
// counts as no file.
static bool isFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

// FindProductIni may leave a path in the buffer even when it fails, so the buffer is used on
// success alone.
std::string productIniOf(HINSTANCE module) {
    char buf[MODULE_PATH_MAX];
    return FindProductIni(module ? module : GetConfigModule(), nullptr, buf, sizeof buf)
               ? std::string(buf)
               : std::string();
}

}  // namespace pelx::config

using namespace pelx::config;

HINSTANCE GetConfigModule() {
    // The address of this function lies in the deliverable this copy is
    // compiled into (its symbols are hidden, so never the program's copy).
    static const HINSTANCE self = [] {
        const auto path = pelx::modulePathOf(reinterpret_cast<const void*>(&GetConfigModule));
        return path ? GetModuleHandleForPath(path->c_str()) : HINSTANCE{0};
    }();
    return self;
}

// For "/opt/libpelsci03.so" the search tries the product ini in "/opt", then the pointer file
// "/opt/pel00003.ind", then "/opt/libpelsci03.ini". A pointer file's "Directory" value names the
// directory that holds the product ini.
BOOL FindProductIni(HINSTANCE module, const char* indirectionName, char* buf, DWORD size) {
    if (!buf || size == 0)
        return FALSE;
    buf[0] = '\0';
    const std::string modulePath = moduleFilePath(module);
    if (modulePath.empty())
        return FALSE;
    const fs::path mod(modulePath);
    const std::string dir = mod.parent_path().string();

    std::string ini = joinDirName(dir, kProductIniFile);
    if (!isFile(ini)) {
        std::string pointer;
        if (const std::string ind = indirectionFileName(mod.filename().string()); !ind.empty())
            pointer = joinDirName(dir, ind);
        if (pointer.empty() || !isFile(pointer))
            pointer = fs::path(mod).replace_extension("ini").string();
        const std::string target = readIniRaw(pointer, "Indirection", "Directory");
        ini = target.empty() ? std::string() : joinDirName(target, kProductIniFile);
    }
    // This second step replaces the whole path, not just the directory; if the key is missing, the
    // ini found so far stays.
    if (indirectionName && *indirectionName && !ini.empty()) {
        const std::string other = readIniRaw(ini, "Indirection", indirectionName);
        if (!other.empty())
            ini = other;
    }
    copyBounded(buf, size, ini);
    // The buffer is filled even when the result is FALSE, so callers must test the result. The
    // size comparison rejects a path that was cut to fit.
    return isFile(ini) && ini.size() < size ? TRUE : FALSE;
}
