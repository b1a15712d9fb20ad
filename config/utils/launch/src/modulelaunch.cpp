/*
 * Looks up a module key in the product ini and starts, or loads, what it names. To start a
 * program, moduleCommandParts gathers the ini values, buildModuleCommandLine joins them and
 * pelx::spawnCommandLine runs the result. Loading a library takes a shorter path that uses the
 * "Winexec" value alone, without arguments or debugger. The ini path is looked up again on each
 * call, so nothing is kept between calls.
 */
#include "pelx/utils/modulelaunch.h"

#include "modulecommand.h"

#include "pelx/config/prodconfig.h"
#include "pelx/config/regconfig.h"
#include "pelx/fileservices.h"
#include "pelx/profile.h"
#include "utilslog.h"

namespace {

constexpr int kValueMax = 260;

std::string iniValue(const char* section, const char* key, const std::string& ini, int size) {
    std::string buf(static_cast<std::size_t>(size), '\0');
    const int n = GetIniString(section, key, buf.data(), size, ini.c_str(), INI_FLAGS_EXPANDED);
    // Drops the zero padding the string was created with. The count is held to size - 1, and a
    // zero or negative answer gives an empty string, which the callers treat as a missing value.
    buf.resize(n > 0 ? std::min<std::size_t>(static_cast<std::size_t>(n), buf.size() - 1) : 0);
    return buf;
}

}  // namespace

namespace pelx::utils {

std::string productIniPath() {
    char buf[kValueMax];
    const int n =
        GetRegStringExpanded(REGSEC_ENV, 0, "ProdIniFile", buf, sizeof buf, INI_FLAGS_EXPANDED);
    return n > 0 ? std::string(buf) : std::string();
}

std::optional<ModuleCommandParts> moduleCommandParts(const char* moduleKey, const char* arguments) {
    if (!moduleKey || !*moduleKey)
        return std::nullopt;
    const std::string ini = productIniPath();
    if (ini.empty())
        return std::nullopt;
    ModuleCommandParts parts;
    // Room for more than a program may have, so an overlong value is refused
    // rather than cut to fit.
    parts.program = iniValue("Winexec", moduleKey, ini, static_cast<int>(kModuleCommandMax + 2));
    if (parts.program.empty())
        return std::nullopt;
    parts.arguments = arguments ? arguments : "";
    parts.underDebugger = GetPrivateProfileInt("Debug Winexec", moduleKey, 0, ini.c_str()) != 0;
    // The debugger is read only when the key's own entry in "Debug Winexec" is nonzero. If its
    // path is empty, the program is started without one.
    if (parts.underDebugger)
        parts.debugger =
            iniValue("Debug Winexec", "Debugger", ini, static_cast<int>(kModuleCommandMax + 2));
    parts.systemDirectory = systemDirectory();
    return parts;
}

}  // namespace pelx::utils

namespace {

std::optional<std::string> commandLineOf(const char* moduleKey, const char* arguments) {
    const auto parts = pelx::utils::moduleCommandParts(moduleKey, arguments);
    if (!parts)
        return std::nullopt;
    auto line = pelx::utils::buildModuleCommandLine(*parts);
    // Only a line that does not fit is logged. A key without a "Winexec" value was already turned
    // away above without a message, and that check also rules out an empty program here.
    if (!line)
        qCWarning(pelx::utils::lcUtils) << "command line of" << moduleKey << "too long";
    return line;
}

}  // namespace

UINT RunModule(const char* moduleKey, const char* arguments, int /*showCommand*/) {
    const auto line = commandLineOf(moduleKey, arguments);
    if (!line)
        return pelx::utils::kNoModuleCommand;
    pelx::SpawnOptions options;
    // No process ID is handed back, so no caller could wait for the child.
    options.detached = true;
    const auto result = pelx::spawnCommandLine(*line, options);
    if (!result.started())
        qCWarning(pelx::utils::lcUtils) << "cannot start" << moduleKey << result.message.c_str();
    return result.toWinExecResult();
}

BOOL CreateModuleProcess(const char* moduleKey, const char* arguments,
                         const pelx::SpawnOptions* options, pid_t* processId) {
    const auto line = commandLineOf(moduleKey, arguments);
    if (!line)
        return FALSE;
    // Works on a copy, so forcing the detached option below leaves the caller's own options as
    // they were.
    pelx::SpawnOptions opts = options ? *options : pelx::SpawnOptions{};
    if (!processId)
        opts.detached = true;
    const auto result = pelx::spawnCommandLine(*line, opts);
    if (!result.started())
        return FALSE;
    if (processId)
        *processId = result.pid;
    return TRUE;
}

std::optional<pelx::Module> LoadModuleLibrary(const char* moduleKey) {
    if (!moduleKey || !*moduleKey)
        return std::nullopt;
    const std::string ini = pelx::utils::productIniPath();
    if (ini.empty())
        return std::nullopt;
    // An empty value passes through withSystemDirectory unchanged, so the one test on the path
    // also covers a key that is missing from the ini.
    const std::string path = pelx::utils::withSystemDirectory(
        iniValue("Winexec", moduleKey, ini, kValueMax), pelx::utils::systemDirectory());
    if (path.empty())
        return std::nullopt;
    std::string error;
    auto module = pelx::Module::load(path, &error);
    if (!module)
        qCWarning(pelx::utils::lcUtils) << error.c_str();
    return module;
}

int ShellOpenIniEntry(const char* section, const char* key) {
    const std::string ini = pelx::utils::productIniPath();
    if (ini.empty() || !section || !key)
        return 0;
    const std::string target = iniValue(section, key, ini, 256);
    if (!target.empty())
        pelx::shellExecute("open", target);
    return 0;
}
