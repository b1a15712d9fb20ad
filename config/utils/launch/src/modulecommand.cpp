/*
 * Builds the quoted command line for a module's program, first replacing a leading "*" with the
 * system directory.
 */
#include "modulecommand.h"

#include "pelx/fileservices.h"
#include "pelx/utils/modulelaunch.h"

namespace pelx::utils {

std::string withSystemDirectory(const std::string& program,
                                const std::filesystem::path& systemDir) {
    if (program.empty() || program.front() != '*')
        return program;
    // The separators after the star are dropped so that a relative name is joined: "*\tool" leaves
    // "tool".
    std::size_t skip = 1;
    while (skip < program.size() && (program[skip] == '\\' || program[skip] == '/'))
        ++skip;
    return joinPath(systemDir.string(), std::string_view(program).substr(skip));
}

std::optional<std::string> buildModuleCommandLine(const ModuleCommandParts& parts) {
    if (parts.program.empty())
        return std::nullopt;
    const std::string program = withSystemDirectory(parts.program, parts.systemDirectory);
    // Checked after the expansion, since the directory adds to the length.
    if (program.size() > kModuleProgramMax)
        return std::nullopt;
    std::string line;
    if (parts.underDebugger && !parts.debugger.empty())
        line = '"' + parts.debugger + "\" ";
    // Quotes and spaces add four characters, so a 259-character program without a debugger leaves
    // 257 for the arguments.
    line += '"' + program + "\"  " + parts.arguments;
    if (line.size() > kModuleCommandMax)
        return std::nullopt;
    return line;
}

std::filesystem::path systemDirectory() {
    return "/usr/bin";
}

}  // namespace pelx::utils
