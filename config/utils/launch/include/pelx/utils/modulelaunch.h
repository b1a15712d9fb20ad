#pragma once
// Starting and loading the product's programs and libraries by module key,
// from the product ini's "Winexec" section. A command line is never handed to
// a shell: it is split into an argument vector by the Windows rules (quotes,
// backslashes) and the program is started directly. Callers quote the paths
// they put into the argument string.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "pelx/module.h"
#include "pelx/process.h"
#include "pelx/wintypes.h"

namespace pelx::utils {

constexpr std::size_t kModuleCommandMax = 520;  // characters of a whole command line
constexpr std::size_t kModuleProgramMax = 259;  // characters of the program's path
// RunModule's answer when no command line could be built.
constexpr UINT kNoModuleCommand = 3;

struct ModuleCommandParts {
    std::string program;    // the "Winexec" value, expanded
    std::string arguments;  // may be empty
    bool underDebugger = false;
    std::string debugger;  // "Debug Winexec" "Debugger"
    std::filesystem::path systemDirectory;
};

// '"debugger" "program"  arguments' (the debugger part only when asked for and
// set). A leading "*" of the program stands for the system directory. Empty
// when the program is missing or a piece does not fit.
std::optional<std::string> buildModuleCommandLine(const ModuleCommandParts& parts);

// The directory a leading "*" names: where the system's own programs are.
std::filesystem::path systemDirectory();

// The product ini file: registry value "ProdIniFile" of the environment key,
// expanded. Empty when it is not known.
std::string productIniPath();

// The command parts of a module key from the product ini; empty when the key
// has no "Winexec" value.
std::optional<ModuleCommandParts> moduleCommandParts(const char* moduleKey, const char* arguments);

}  // namespace pelx::utils

// Starts the program of a module key: the program-start result (above 31 when
// started), 3 when no command line can be built. The show command is the
// program's own business here.
UINT RunModule(const char* moduleKey, const char* arguments, int showCommand);
// As RunModule with the spawn options; nonzero when the process was created.
// With `processId` the caller gets the child and must wait for it; without,
// the child is reaped in the background.
BOOL CreateModuleProcess(const char* moduleKey, const char* arguments,
                         const pelx::SpawnOptions* options = nullptr, pid_t* processId = nullptr);
// Loads the library that the key's "Winexec" value names; empty on failure.
std::optional<pelx::Module> LoadModuleLibrary(const char* moduleKey);
// Opens the file or address named by a product ini entry with the desktop's
// handler. Always 0.
int ShellOpenIniEntry(const char* section, const char* key);
