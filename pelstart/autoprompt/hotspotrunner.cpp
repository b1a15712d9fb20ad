/*
 * Turns a hot spot's command into a call or a new process. runHotSpotCommand() resolves the module
 * key to a path, then either callExport() loads that file and calls one of its functions, or
 * programArguments() builds the vector for a program. The outcome tells the caller whether to wait
 * for a reply message, and carries the loaded module for as long as that takes.
 */
#include "hotspotrunner.h"

#include "logging.h"
#include "pelx/config/prodconfig.h"
#include "pelx/process.h"

namespace pelx::autoprompt {

ModuleResolver productModuleResolver() {
    return [](const std::string& key) -> std::string {
        char path[520] = {};
        // A failed lookup becomes an empty string, which runHotSpotCommand() treats as a key
        // without a file.
        if (!GetModulePath(GetConfigModule(), key.c_str(), path, sizeof path))
            return {};
        return path;
    };
}

// The numbers are joined straight onto their options, so an option needs its own separator: "/w:"
// with window 12 gives "/w:12". The program goes in as one element and is not split, so its path
// may hold spaces.
std::vector<std::string> programArguments(const std::string& program, const HotSpotCommand& c,
                                          HWND window, UINT reply) {
    std::string rest;
    if (c.passWindow)
        rest = c.windowOption + std::to_string(window) + " " + c.messageOption +
               std::to_string(reply) + " ";
    rest += c.arguments;
    std::vector<std::string> argv{program};
    for (auto& a : pelx::splitWindowsCommandLine(rest, false))
        argv.push_back(std::move(a));
    return argv;
}

namespace {

using WindowFn = LRESULT (*)(HWND, UINT);
using WindowArgFn = LRESULT (*)(HWND, UINT, const char*);
using ArgFn = LRESULT (*)(const char*);
using PlainFn = LRESULT (*)();

CommandOutcome callExport(const HotSpotCommand& c, HWND window, UINT reply,
                          const std::string& path) {
    CommandOutcome out;
    std::string error;
    auto module = pelx::Module::load(path, &error);
    if (!module) {
        qCInfo(lcPrompt) << "hot spot:" << error.c_str();
        return out;
    }
    void* fn = module->symbol(c.function.c_str(), &error);
    if (!fn) {
        qCInfo(lcPrompt) << "hot spot:" << error.c_str();
        return out;  // the module is unloaded here
    }
    const char* arg = c.argument.c_str();
    // The two flags alone choose the signature the symbol is cast to. They must match the real
    // export, since nothing checks it at run time.
    if (c.passWindow && c.passArgument)
        out.result = reinterpret_cast<WindowArgFn>(fn)(window, reply, arg);
    else if (c.passWindow)
        out.result = reinterpret_cast<WindowFn>(fn)(window, reply);
    else if (c.passArgument)
        out.result = reinterpret_cast<ArgFn>(fn)(arg);
    else
        out.result = reinterpret_cast<PlainFn>(fn)();
    // Kept only while its answer is awaited; a 0 result means none will come.
    if (c.passWindow && out.result) {
        // Moving the module into the outcome keeps its code loaded after this return; otherwise it
        // is unloaded here.
        out.module = std::move(module);
        out.answers = true;
    }
    return out;
}

}  // namespace

CommandOutcome runHotSpotCommand(const HotSpotCommand& c, HWND window, UINT reply,
                                 const ModuleResolver& resolve) {
    const std::string path = resolve ? resolve(c.moduleKey) : std::string();
    if (path.empty()) {
        qCInfo(lcPrompt) << "hot spot: module key" << c.moduleKey.c_str() << "names no file";
        return {};
    }
    if (c.kind == HotSpotCommand::Kind::Function)
        return callExport(c, window, reply, path);
    CommandOutcome out;
    auto started = pelx::spawnProcess(programArguments(path, c, window, reply));
    if (!started.started()) {
        qCInfo(lcPrompt) << "hot spot: cannot start" << path.c_str() << started.message.c_str();
        return out;
    }
    // A started program has no result of its own yet, so 1 stands for success; an answer is
    // expected only if it was given the window.
    out.result = 1;
    out.answers = c.passWindow;
    return out;
}

}  // namespace pelx::autoprompt
