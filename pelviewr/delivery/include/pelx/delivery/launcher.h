#pragma once
// Starting a chosen program that is not running, waiting until it is ready
// and finding its main window.

#include <string>

#include "pelx/delivery/copytosettings.h"
#include "pelx/delivery/desktopside.h"

namespace pelx::delivery {

// The fields of a "COPYTO.Browse" ready script.
struct ReadyScript {
    std::string windowClass;
    int searchMode = 0;  // 0 top-level, 1 direct child, 2 any descendant (case-blind)
    bool visibleOnly = false;
    bool waitUntilExists = false;  // else wait until gone
    int steps = 0;                 // 100 ms steps at most
};
ReadyScript parseReadyScript(const std::string& text);
// Runs the script against the program's window.
void runReadyScript(const ReadyScript& script, Window programWindow, DesktopSide& desktop,
                    Clock& clock);

// The first visible window without parent of the process, or 0.
Window mainWindowOf(DesktopSide& desktop, pid_t pid);

// The milliseconds slept after a program is ready, before its window is looked for.
int launchSettleMs(int appLaunchAddTimeMs, int programWaitMs);

// Starts the program (by argument vector: the path is one argument) and
// gives its main window when it is ready, 0 when there is none.
Window launchProgram(const std::string& path, const CopyToSettings& settings, DesktopSide& desktop,
                     Clock& clock);

}  // namespace pelx::delivery
