/*
 * Runs the process from its command line to its exit code. runStartProgram first serves -x, then
 * gives way to a start window that already runs; otherwise it sets up resources, creates the
 * window and dispatches messages until the quit message. While a hand-off has its scan dialog
 * open, that dialog is offered each message first.
 */
#include "startprogram.h"

#include <strings.h>

#include <cstdlib>
#include <thread>

#include "configaccess.h"
#include "pelelo03.h"
#include "pelx/config/prodconfig.h"
#include "pelx/utils/datetime.h"
#include "pelx/win/pump.h"
#include "startstate.h"
#include "startwindow.h"

namespace pelx::start {

StartOption parseCommandLine(const std::string& commandLine) {
    // The whole line must match: "-X" is a shutdown, but "-x -a" is None.
    if (strcasecmp(commandLine.c_str(), "-x") == 0)
        return StartOption::Shutdown;
    if (strcasecmp(commandLine.c_str(), "-a") == 0)
        return StartOption::ShowPrompt;
    return StartOption::None;
}

std::string joinArguments(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    return line;
}

std::chrono::milliseconds shutdownWaitLimit() {
    // An empty variable counts as unset. Text without a leading number becomes 0, which leaves one
    // check and no waiting.
    if (const char* v = std::getenv("PELX_SHUTDOWN_WAIT_MS"); v && *v)
        return std::chrono::milliseconds(std::strtol(v, nullptr, 10));
    return std::chrono::seconds(30);
}

bool requestShutdownAndWait(std::chrono::milliseconds limit) {
    const HOBJECT object = ObjRegisterObject("ShutdownRequest", defaultDeviceId());
    if (!object)
        return false;
    ObjSetValueInt(object, 1, 0);
    // Holds of programs that died are dropped by the registry, so only
    // programs that still run (and have not closed yet) keep the count up;
    // the wait is bounded all the same.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool alone = false;
    // This program's own registration counts as one, so 1 means nobody else holds the object. The
    // count is read before the clock, so it is tested even with a limit of 0.
    while (!(alone = ObjGetRefs(object) <= 1) && std::chrono::steady_clock::now() < deadline) {
        pelx::win::pumpPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ObjUnregisterObject(object);
    return alone;
}

int runStartProgram(const std::string& commandLine,
                    const std::function<void(HWND, HINSTANCE)>& started) {
    const StartOption option = parseCommandLine(commandLine);
    if (option == StartOption::Shutdown)
        requestShutdownAndWait(shutdownWaitLimit());

    // With a window already there, this process passes on -a at most and leaves.
    if (const HWND running = FindWindow(kClassName, kWindowTitle)) {
        if (option == StartOption::ShowPrompt)
            PostMessage(running, SWM_SHOW_PROMPT, 0, 0);
        return 0;
    }
    if (option == StartOption::Shutdown)
        return 0;

    const HINSTANCE instance = GetConfigModule();
    LoadGlobalStrings(instance);
    HINSTANCE resModule = LoadResourceModule(instance, "AutoPrompt");
    if (!resModule)
        resModule = instance;
    pelx::utils::setIntlResourceModule(resModule);

    int exitCode = 0;
    const HWND window = createStartWindow(instance, resModule, option == StartOption::ShowPrompt);
    if (window) {
        if (started)
            started(window, resModule);
        MSG msg;
        // Ends on 0, the quit message, and on -1, an error.
        while (GetMessage(&msg, 0, 0, 0) > 0) {
            const ScanHandoff& h = startState().handoff;
            if (h.busy && h.scanClient && ScnIsDialogMessage(h.scanClient, &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        exitCode = static_cast<int>(msg.wParam);
    }
    // Cleared before the module is freed, so the setting does not outlast what it refers to.
    pelx::utils::setIntlResourceModule(0);
    if (resModule != instance)
        FreeResModule(resModule);
    return exitCode;
}

}  // namespace pelx::start
