// pelx.ds: the file the TWAIN source manager loads from its folder. The data
// source itself is the scan library; this file only finds it and forwards
// every triplet. It links nothing but the loader, so that a manager can load
// it wherever the product is installed.
//
// Where the scan library is: $PELX_SCAN_LIBRARY, else the path in the file
// "pelsci03.path" beside this one (written by `pelsetup --twain`), else
// libpelsci03.so beside this file or on the loader's search path.

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

#include "pelx/twain/twaintypes.h"

namespace {

std::string ownFolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ownFolder), &info) || !info.dli_fname)
        return {};
    const std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string recordedPath(const std::string& folder) {
    std::ifstream in(folder + "/pelsci03.path");
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

DSENTRYPROC findEntry() {
    const std::string folder = ownFolder();
    std::string candidates[4];
    if (const char* env = std::getenv("PELX_SCAN_LIBRARY"); env && *env)
        candidates[0] = env;
    candidates[1] = recordedPath(folder);
    candidates[2] = folder + "/libpelsci03.so";
    candidates[3] = "libpelsci03.so";
    std::string errors;
    for (const std::string& path : candidates) {
        if (path.empty())
            continue;
        // Never unloaded: the library keeps Qt and its windows for the process.
        void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            errors += std::string("\n  ") + dlerror();
            continue;
        }
        if (auto proc = reinterpret_cast<DSENTRYPROC>(dlsym(lib, "DS_Entry")))
            return proc;
        errors += "\n  " + path + ": no DS_Entry";
    }
    std::fprintf(stderr, "pelx.ds: the scan library cannot be loaded:%s\n", errors.c_str());
    return nullptr;
}

DSENTRYPROC entry() {
    static std::once_flag once;
    static DSENTRYPROC proc = nullptr;
    std::call_once(once, [] { proc = findEntry(); });
    return proc;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) TW_UINT16 DS_Entry(TW_IDENTITY* origin,
                                                                     TW_UINT32 dg, TW_UINT16 dat,
                                                                     TW_UINT16 msg,
                                                                     TW_MEMREF data) {
    const DSENTRYPROC proc = entry();
    return proc ? proc(origin, dg, dat, msg, data) : TWRC_FAILURE;
}
