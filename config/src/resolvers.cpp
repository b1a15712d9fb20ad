// The macro resolvers: where a $name$ finds its value.

#include "macros.h"
#include "names.h"
#include "pelx/config/regconfig.h"
#include "state.h"
#include "textops.h"

namespace pelx::config {
namespace {

// A value of the environment key for the model of the product named in
// "Globals" "Product" of this ini file.
bool productRegistryValue(const std::string& iniPath, const char* name, std::string* value) {
    // readIniRaw gives an empty string for a missing entry, so an ini file that names no product
    // ends the search here, before any registry call.
    const std::string product = readIniRaw(iniPath, "Globals", "Product");
    if (product.empty())
        return false;
    char buf[1024];
    // Only a positive result counts as found. On failure *value is left as the caller had it.
    if (GetRegString(REGSEC_ENV, modelIdOfName(product), name, buf, sizeof buf) <= 0)
        return false;
    *value = buf;
    return true;
}

// An entry that is present but empty counts as missing, so the caller goes on to its next source.
// *value is overwritten either way.
bool sectionValue(const std::string& iniPath, const std::string& section, const char* name,
                  std::string* value) {
    *value = readIniRaw(iniPath, section, name);
    return !value->empty();
}

}  // namespace
}  // namespace pelx::config

using namespace pelx::config;

// The first source that answers wins: the || chain fixes the order, and later sources are not read
// after a hit. `data` is the ini path as a C string; when it is null or empty, only the global
// table is searched. 0 means the name was not found.
int IniMacroResolver(const char* name, char* out, int capacity, void* data) {
    if (!name || !*name)
        return 0;
    const std::string ini = data ? static_cast<const char*>(data) : std::string();
    // Must come before lookupGlobal, which searches the table that this call fills on first use.
    ensureGlobalStrings();
    std::string value;
    const bool found = lookupGlobal(name, &value) ||
                       (!ini.empty() && (sectionValue(ini, languageSectionOf(ini), name, &value) ||
                                         sectionValue(ini, "Global Strings", name, &value) ||
                                         sectionValue(ini, "Globals", name, &value) ||
                                         productRegistryValue(ini, name, &value)));
    // The resolver passes itself and its `data` along, so macros inside the value can be looked up
    // by the same rules.
    return found ? deliverResolved(value, out, capacity, IniMacroResolver, data) : 0;
}

// A narrower search than IniMacroResolver: the language section and "Global Strings" of the ini
// file are not consulted.
int ModuleMacroResolver(const char* name, char* out, int capacity, void* data) {
    if (!name || !*name)
        return 0;
    const std::string ini = data ? static_cast<const char*>(data) : std::string();
    ensureGlobalStrings();
    std::string value;
    const bool found = lookupGlobal(name, &value) ||
                       (!ini.empty() && (sectionValue(ini, "Globals", name, &value) ||
                                         productRegistryValue(ini, name, &value)));
    return found ? deliverResolved(value, out, capacity, ModuleMacroResolver, data) : 0;
}

int RegistryMacroResolver(const char* name, char* out, int capacity, void* data) {
    if (!name || !*name)
        return 0;
    ensureGlobalStrings();
    std::string value;
    if (!lookupGlobal(name, &value)) {
        // Used when `data` is null: the environment section with device ID 0.
        REGMACRODATA where{REGSEC_ENV, 0};
        if (data)
            where = *static_cast<const REGMACRODATA*>(data);
        DWORD model = where.dwDeviceID;
        // The ID is taken as a model ID only if it fits in 16 bits and the section lies between
        // the two bounds. An ID of 0x10000 is therefore converted whatever its section.
        if (model > 0xFFFF || where.nSection < REGSEC_PRODUCT_MODEL || where.nSection > REGSEC_ENV)
            model = GetDeviceModelID(model);
        char buf[1024];
        // nSection only decides how the ID is read. The lookup itself goes to the current
        // environment section first and to the old one when that has nothing.
        if (GetRegString(REGSEC_ENV, model, name, buf, sizeof buf) > 0 ||
            GetRegString(REGSEC_ENV_OLD, model, name, buf, sizeof buf) > 0)
            value = buf;
        else
            return 0;
    }
    return deliverResolved(value, out, capacity, RegistryMacroResolver, data);
}

// `data` points to a module handle and is not the handle itself, so the caller's variable must
// outlive the call.
int ResStringResolver(const char* name, char* out, int capacity, void* data) {
    if (!name || !*name)
        return 0;
    ensureGlobalStrings();
    std::string value;
    bool found = lookupGlobal(name, &value);
    if (!found && data) {
        const HINSTANCE module = *static_cast<const HINSTANCE*>(data);
        const std::string_view wanted(name);
        // The callback returns true to go on and false to stop, so the first "name=value" string
        // that matches wins. Names are compared trimmed and without regard to case.
        pelx::res::forEachString(module, [&](UINT, const std::string& text) {
            const size_t eq = text.find('=');
            if (eq == std::string::npos ||
                !equalsNoCase(trim(std::string_view(text).substr(0, eq)), wanted))
                return true;
            // Cut at the first '=' and not trimmed: "Key = a=b" gives " a=b".
            value = text.substr(eq + 1);
            found = true;
            return false;
        });
    }
    return found ? deliverResolved(value, out, capacity, ResStringResolver, data) : 0;
}
