/*
 * Tells a fax library that a preview is finished: the configuration yields the library's path, the
 * library is loaded, and its exported function gets the job, the page count and the result path.
 * False means that one of the steps before the call failed.
 */
#include "pelx/viewer/faxpreview.h"

#include <optional>

#include "pelx/config/prodconfig.h"
#include "pelx/module.h"

namespace pelx::viewer {
namespace {
using FaxPreviewDone = LONG (*)(DWORD job, DWORD job2, DWORD reserved, DWORD pages,
                                const char* path);
}

bool notifyFaxPreviewDone(HINSTANCE configModule, unsigned long job, unsigned long pages,
                          const std::string& resultPath) {
    char path[MODULE_PATH_MAX] = {};
    if (!GetModulePath(configModule, kFaxCtrlModuleKey, path, sizeof path))
        return false;
    // Loaded once per process and kept: the library may keep state of its own.
    static std::optional<Module> library;
    // A failed load leaves this empty, so the next call tries again; after a success a changed
    // path has no effect.
    if (!library)
        library = Module::load(path);
    if (!library)
        return false;
    auto done = library->function<FaxPreviewDone>(kFaxPreviewDoneExport);
    if (!done)
        return false;
    done(static_cast<DWORD>(job), static_cast<DWORD>(job), 0, static_cast<DWORD>(pages),
         resultPath.c_str());
    return true;
}

}  // namespace pelx::viewer
