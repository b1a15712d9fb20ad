#pragma once
// Running a hot spot's command: an export of a module found by module key,
// or a program started with an argument vector (never through a shell).

#include <functional>
#include <optional>
#include <string>

#include "pelx/module.h"
#include "pelx/win/winapi.h"
#include "skindef.h"

namespace pelx::autoprompt {

// Module key -> file path; empty when the key names no file.
using ModuleResolver = std::function<std::string(const std::string& moduleKey)>;
// The product configuration's "Module File Names".
ModuleResolver productModuleResolver();

struct CommandOutcome {
    LRESULT result = 0;                  // nonzero: the command ran
    std::optional<pelx::Module> module;  // kept while an answer is awaited
    bool awaitsAnswer() const { return result && answers; }
    bool answers = false;  // the command passes the window and will reply
};

CommandOutcome runHotSpotCommand(const HotSpotCommand& command, HWND window, UINT reply,
                                 const ModuleResolver& resolve);

// The program form's argument vector (program first).
std::vector<std::string> programArguments(const std::string& program, const HotSpotCommand& command,
                                          HWND window, UINT reply);

}  // namespace pelx::autoprompt
