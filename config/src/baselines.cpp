// Per-model baseline values.

#include <string>

#include "names.h"
#include "state.h"
#include "textops.h"

using namespace pelx::config;

WORD GetModelIDFromName(const char* productName) {
    return productName ? modelIdOfName(productName) : 0;
}

int GetBaselineString(const char* key, WORD modelID, char* buf, int size, const char* iniPath,
                      HINSTANCE module) {
    if (!buf || size <= 0)
        return 0;
    // Emptied before the key and ini checks, so a failed lookup leaves an empty string and not
    // stale text.
    buf[0] = '\0';
    if (!key)
        return 0;
    const std::string ini = iniPath && *iniPath ? std::string(iniPath) : productIniOf(module);
    if (ini.empty())
        return 0;
    // The id is written in decimal, so 910 looks in "Model 910"; size - 1 keeps room for the
    // terminating zero.
    std::string value = readIniString(ini, "Model " + std::to_string(unsigned{modelID}), key,
                                      INI_FLAGS_EXPANDED, static_cast<size_t>(size - 1));
    // An empty value in the model section counts as missing, so a model cannot blank out a
    // product-wide baseline.
    if (value.empty())
        value = readIniString(ini, "Product Baselines", key, INI_FLAGS_EXPANDED,
                              static_cast<size_t>(size - 1));
    return copyBounded(buf, size, value);
}

LONG GetBaselineInt(const char* key, WORD modelID, LONG def, const char* iniPath,
                    HINSTANCE module) {
    char buf[256];
    // A missing or empty entry gives def; other text goes to parseNumberText.
    if (GetBaselineString(key, modelID, buf, sizeof buf, iniPath, module) <= 0)
        return def;
    return static_cast<LONG>(parseNumberText(buf));
}
