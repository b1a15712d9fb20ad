/*
 * Keeps one resource module for the whole library in a function-local static, and the string
 * lookups read from it. ModuleState puts that module into the application object for the length of
 * a scope and gives the former handle back at its end.
 */
#include "moduleres.h"

#include <dlfcn.h>

#include "pelx/afx/app.h"
#include "pelx/config/prodconfig.h"
#include "pelx/config/regconfig.h"

namespace pelx::prop {
namespace {

HINSTANCE ownModule() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ownModule), &info) && info.dli_fname)
        return GetModuleHandleForPath(info.dli_fname);
    return GetConfigModule();
}

struct Holder {
    HINSTANCE module = 0;
    bool loaded = false;
    Holder() {
        const HINSTANCE self = ownModule();
        const HINSTANCE res = LoadResourceModule(self, "PropertyPages");
        // The loader may answer with the library's own handle. Then loaded stays false, so the
        // destructor frees only a module that was obtained here.
        loaded = res && res != self;
        module = res ? res : self;
        // Not handed to the dialog library: its prompts would point into this
        // library after the auto-prompt unloads it.
        LoadGlobalStrings(GetConfigModule());
    }
    ~Holder() {
        if (loaded)
            FreeResModule(module);
    }
};

}  // namespace

HINSTANCE resourceModule() {
    static Holder holder;
    return holder.module;
}

std::string resourceString(UINT id) {
    char buf[1024] = {};
    HINSTANCE module = resourceModule();
    if (LoadResString(module, id, buf, sizeof buf) <= 0)
        return {};
    ExpandMacros(buf, sizeof buf, INI_FLAGS_EXPANDED, TableMacroResolver, nullptr);
    return buf;
}

std::string resourceText(UINT id) {
    char buf[1024] = {};
    LoadResString(resourceModule(), id, buf, sizeof buf);
    return buf;
}

std::string productIni() {
    char buf[260] = {};
    GetRegStringExpanded(REGSEC_ENV, 0, "ProdIniFile", buf, sizeof buf, INI_FLAGS_EXPANDED);
    return buf;
}

ModuleState::ModuleState() {
    if (CWinApp* app = AfxGetApp()) {
        saved_ = app->GetResourceHandle();
        app->SetResourceHandle(resourceModule());
        switched_ = true;
    } else {
        // With no application there is nothing to switch, but the call still builds the holder, so
        // the module and the global strings are loaded before the export goes on.
        resourceModule();
    }
}

ModuleState::~ModuleState() {
    if (switched_)
        if (CWinApp* app = AfxGetApp())
            app->SetResourceHandle(saved_);
}

}  // namespace pelx::prop
