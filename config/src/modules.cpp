// Module keys: "Module File Names" entries turned into file paths, and the
// language resource modules behind them.

#include <cstring>
#include <filesystem>
#include <system_error>

#include "logging.h"
#include "macros.h"
#include "names.h"
#include "pelx/config/regconfig.h"
#include "state.h"
#include "textops.h"

namespace pelx::config {
namespace {

constexpr const char* kModuleSection = "Module File Names";
// One less than MODULE_PATH_MAX leaves room for the terminating null; the same limit holds for
// macro expansion and for the resource path with its language suffix.
constexpr size_t kPathMax = MODULE_PATH_MAX - 1;

// The ini path travels as the resolver's untyped data, and the cast is needed because that
// parameter is a plain void pointer.
std::string expandModuleText(const std::string& text, const std::string& ini) {
    return applyExpansionFlags(text, INI_EXPAND, ModuleMacroResolver,
                               const_cast<char*>(ini.c_str()), kPathMax);
}

struct BuiltPath {
    std::string directory;
    std::string fullPath;
};

// Directory and file name are joined before expansion, so macros in either part are resolved in
// the full path; the directory is expanded a second time by itself.
BuiltPath buildModulePath(const ParsedModuleEntry& e, const std::string& ini) {
    const std::string format = readIniString(ini, kModuleSection, "ModNameFmt", INI_FLAGS_EXPANDED);
    const std::string fileName = moduleFileNameOf(e, format);
    return {expandModuleText(e.directory, ini),
            expandModuleText(joinDirName(e.directory, fileName), ini)};
}

// The "Language" value of the environment key for the product's model; empty
// when missing or when it could lead out of the module's directory.
std::string languageSuffix(const std::string& ini) {
    const std::string modelText = readIniRaw(ini, "Product Identity", "ModelID");
    // Just the low 16 bits select the registry section: a ModelID of "0x12345" reads the
    // environment of 0x2345.
    const DWORD model = static_cast<DWORD>(parseNumberText(modelText)) & 0xFFFF;
    char lang[11];
    if (GetRegString(REGSEC_ENV, model, "Language", lang, sizeof lang) <= 0)
        return {};
    if (!isSafeLanguageValue(lang)) {
        qCWarning(lcConfig) << "refused registry Language value" << lang;
        return {};
    }
    return lang;
}

}  // namespace
}  // namespace pelx::config

using namespace pelx::config;

// The entry is zeroed before anything can fail, so an early return leaves empty strings and a zero
// flag for what was not reached. Callers test the fields, since nothing is returned.
void GetModuleEntry(HINSTANCE module, const char* moduleKey, MODULEENTRY* entry) {
    if (!entry)
        return;
    std::memset(entry, 0, sizeof *entry);
    if (!moduleKey || !*moduleKey)
        return;
    LoadGlobalStrings(module ? module : GetConfigModule());
    const std::string ini = productIniOf(module);
    if (ini.empty())
        return;
    // Read raw so that the commas are split first and macros expanded afterwards; a comma inside a
    // macro's value therefore cannot shift the fields.
    const std::string value = readIniRaw(ini, kModuleSection, moduleKey);
    if (value.empty())
        return;
    const ParsedModuleEntry parsed = parseModuleEntry(value);
    const BuiltPath path = buildModulePath(parsed, ini);
    copyBounded(entry->szFullPath, sizeof entry->szFullPath, path.fullPath);
    copyBounded(entry->szDirectory, sizeof entry->szDirectory, path.directory);
    entry->nResourceFlag = static_cast<int>(parsed.resourceFlag);
    if (parsed.resourceKey.empty())
        return;
    const std::string resValue = readIniRaw(ini, kModuleSection, parsed.resourceKey);
    if (resValue.empty())
        return;
    // The resource key names another entry of the same section. Its path is built the same way,
    // but a resource key of its own is not followed.
    std::string resPath = buildModulePath(parseModuleEntry(resValue), ini).fullPath;
    // Added after expansion, so registry text is not searched for macros: "res.so" with language
    // "DEU" becomes "res.so.DEU".
    if (const std::string lang = languageSuffix(ini); !lang.empty())
        resPath += "." + lang;
    // A path that does not fit is no path: a cut one would name another file.
    if (resPath.size() <= kPathMax)
        copyBounded(entry->szResourcePath, sizeof entry->szResourcePath, resPath);
}

BOOL GetModulePath(HINSTANCE module, const char* moduleKey, char* buf, DWORD size) {
    if (!buf || size == 0)
        return FALSE;
    buf[0] = '\0';
    MODULEENTRY entry;
    GetModuleEntry(module, moduleKey, &entry);
    copyBounded(buf, size, entry.szFullPath);
    std::error_code ec;
    // The buffer may hold a path even when the result is FALSE. The length test rejects a path
    // that was cut to fit, and the error code overload reports file system errors as FALSE instead
    // of throwing.
    return entry.szFullPath[0] && std::strlen(entry.szFullPath) < size &&
                   std::filesystem::is_regular_file(entry.szFullPath, ec)
               ? TRUE
               : FALSE;
}

HINSTANCE LoadResourceModule(HINSTANCE module, const char* moduleKey) {
    MODULEENTRY entry;
    GetModuleEntry(module, moduleKey, &entry);
    // Both a nonzero flag and a path are required; otherwise, or when loading fails, the caller
    // gets its own module back and can read resources from there.
    if (entry.nResourceFlag && entry.szResourcePath[0]) {
        if (const HINSTANCE res = LoadResModuleFile(entry.szResourcePath))
            return res;
        qCDebug(lcConfig) << "resource module not loaded:" << entry.szResourcePath;
    }
    return module;
}
