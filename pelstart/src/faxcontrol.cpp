/*
 * Loads two fax libraries on first use and forwards each wrapper's call to one of their exports,
 * looked up by name. Both library records are shared by the wrappers, so a library loaded by one
 * call serves the later ones until releaseFaxLibraries drops it.
 */
#include "faxcontrol.h"

#include <optional>

#include "pelx/config/prodconfig.h"
#include "pelx/module.h"

namespace pelx::start {
namespace {

// Nonzero, so callers that test for 0 take a missing library or export as a failure.
constexpr LONG kNotLoaded = -1;

struct Library {
    const char* key;
    bool tried = false;
    std::optional<pelx::Module> module;
};

Library g_control{"FaxCtrl", false, std::nullopt};
Library g_cas{"FaxCas", false, std::nullopt};

template <class F>
F exportOf(Library& lib, const char* name) {
    if (!lib.tried) {
        // Set before the load, so a failed one is not repeated on later calls; releaseFaxLibraries
        // clears it, and the next call tries again.
        lib.tried = true;
        char path[MODULE_PATH_MAX] = {};
        if (GetModulePath(GetConfigModule(), lib.key, path, sizeof path))
            lib.module = pelx::Module::load(path);
    }
    return lib.module ? lib.module->function<F>(name) : nullptr;
}

}  // namespace

LONG faxCasLoad() {
    auto fn = exportOf<LONG (*)(DWORD)>(g_cas, "MVCASLoad");
    return fn ? fn(0) : kNotLoaded;
}

LONG faxCasUnload() {
    auto fn = exportOf<LONG (*)(DWORD)>(g_cas, "MVCASUnLoad");
    return fn ? fn(0) : kNotLoaded;
}

LONG faxInit() {
    auto fn = exportOf<LONG (*)(DWORD, DWORD, DWORD)>(g_control, "MVFCInit");
    return fn ? fn(0, 0, 0) : kNotLoaded;
}

LONG faxTerm() {
    auto fn = exportOf<LONG (*)()>(g_control, "MVFCTerm");
    return fn ? fn() : kNotLoaded;
}

LONG faxScheduleFeeder(HWND window) {
    auto fn = exportOf<LONG (*)(HWND)>(g_control, "MVFCScheduleADFFax");
    return fn ? fn(window) : kNotLoaded;
}

LONG faxScheduleQuickNote(HWND window) {
    auto fn = exportOf<LONG (*)(HWND)>(g_control, "MVFCScheduleQuickNoteFax");
    return fn ? fn(window) : kNotLoaded;
}

void releaseFaxLibraries() {
    g_control.module.reset();
    g_control.tried = false;
    g_cas.module.reset();
    g_cas.tried = false;
}

}  // namespace pelx::start
