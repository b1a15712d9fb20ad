// A program of the tree that looks up its product files the way every
// deliverable does, and prints what it found (one "name=value" a line).
//
//   pelx_configprobe MODULEKEY...

#include <cstdio>

#include "pelx/config/prodconfig.h"
#include "pelx/config/regconfig.h"

int main(int argc, char** argv) {
    const HINSTANCE self = GetConfigModule();
    char buf[1024];
    std::printf("prodini=%s\n", FindProductIni(self, nullptr, buf, sizeof buf) ? buf : "");
    std::printf("globals=%d\n", LoadGlobalStrings(self));
    GetRegStringExpanded(REGSEC_ENV, 0, "ProdIniFile", buf, sizeof buf, INI_FLAGS_EXPANDED);
    std::printf("ProdIniFile=%s\n", buf);
    for (int i = 1; i < argc; ++i) {
        const char* key = argv[i];
        MODULEENTRY e;
        GetModuleEntry(self, key, &e);
        std::printf("%s.path=%s\n", key, e.szFullPath);
        std::printf("%s.resource=%s\n", key, e.szResourcePath);
        const HINSTANCE res = LoadResourceModule(self, key);
        std::printf("%s.loaded=%d\n", key, res != self ? 1 : 0);
        // The first string of the module, with its macros expanded.
        std::string first;
        pelx::res::forEachString(res, [&](UINT id, const std::string& text) {
            if (id < 3000)
                return true;  // skip the shared date names
            first = std::to_string(id) + ":" + text;
            return false;
        });
        std::snprintf(buf, sizeof buf, "%s", first.c_str());
        HINSTANCE resData = res;
        ExpandMacros(buf, sizeof buf, INI_EXPAND, ResStringResolver, &resData);
        std::printf("%s.string=%s\n", key, buf);
        FreeResModule(res);
    }
    UnloadGlobalStrings();
    return 0;
}
