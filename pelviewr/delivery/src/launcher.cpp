/*
 * Starts a program and waits until it has a main window ready to receive a picture. launchProgram
 * runs the stages in order: input idle, a settling time, the search for the window, the closing of
 * a start-up dialog and an optional ready script. Waiting goes through the Clock, whose sleepMs
 * returns false when the wait must be abandoned.
 */
#include "pelx/delivery/launcher.h"

#include <strings.h>

#include <sstream>

#include "pelx/delivery/applist.h"

namespace pelx::delivery {

// Fields in order: window class, search mode, visible only, wait until it exists, number of steps.
// "Canvas,1,1,0,50" looks for a visible child of class Canvas and waits up to 50 steps of 100 ms
// for it to go away. Missing or non-numeric numbers become 0, as do negative step counts.
ReadyScript parseReadyScript(const std::string& text) {
    std::vector<std::string> f;
    std::stringstream in(text);
    for (std::string field; std::getline(in, field, ',');)
        f.push_back(field);
    auto number = [&](size_t i) {
        if (i >= f.size())
            return 0;
        try {
            return std::stoi(f[i]);
        } catch (...) {
            return 0;
        }
    };
    ReadyScript s;
    s.windowClass = f.empty() ? std::string() : f[0];
    s.searchMode = number(1);
    s.visibleOnly = f.size() > 2 && f[2] == "1";
    s.waitUntilExists = f.size() > 3 && f[3] == "1";
    s.steps = std::max(0, number(4));
    return s;
}

namespace {

// Mode 0 searches the top-level windows of all programs, mode 1 the program's direct children, any
// other mode all its descendants. Only mode 2 ignores case in the class name.
bool scriptWindowExists(const ReadyScript& s, Window program, DesktopSide& desktop) {
    std::vector<Window> pool;
    switch (s.searchMode) {
        case 0:
            pool = desktop.topLevelWindows();
            break;
        case 1:
            pool = desktop.childWindows(program);
            break;
        default:
            pool = desktop.descendantWindows(program);
            break;
    }
    for (Window w : pool) {
        const std::string cls = desktop.windowClass(w);
        const bool match = s.searchMode == 2 ? strcasecmp(cls.c_str(), s.windowClass.c_str()) == 0
                                             : cls == s.windowClass;
        if (match && (!s.visibleOnly || desktop.isVisible(w)))
            return true;
    }
    return false;
}

}  // namespace

void runReadyScript(const ReadyScript& s, Window program, DesktopSide& desktop, Clock& clock) {
    if (s.windowClass.empty())
        return;
    // When waiting for a window to vanish, one that is not there needs no wait.
    if (!s.waitUntilExists && !scriptWindowExists(s, program, desktop))
        return;
    for (int step = 0; step < s.steps; ++step) {
        if (!clock.sleepMs(100))
            return;
        // One comparison serves both directions: it ends the wait when the window appears or when
        // it is gone, as the script asks. Running out of steps is not reported.
        if (scriptWindowExists(s, program, desktop) == s.waitUntilExists)
            return;
    }
}

Window mainWindowOf(DesktopSide& desktop, pid_t pid) {
    for (Window w : desktop.topLevelWindows())
        if (desktop.processOf(w) == pid && desktop.isVisible(w) && !desktop.hasParent(w))
            return w;
    return 0;
}

// An added time of 0 means 30000 ms; 2000 means 7000 ms, and a program wait of 1500 raises that to
// 8500. Negative program waits are ignored.
int launchSettleMs(int appLaunchAddTimeMs, int programWaitMs) {
    const int base = appLaunchAddTimeMs == 0 ? 30000 : appLaunchAddTimeMs + 5000;
    return base + std::max(0, programWaitMs);
}

Window launchProgram(const std::string& path, const CopyToSettings& settings, DesktopSide& desktop,
                     Clock& clock) {
    const pid_t pid = desktop.startProgram({path});
    if (pid <= 0)
        return 0;
    const WaitTimes waits = settings.waitTimes();
    waitForInputIdle(desktop, clock, pid, waits.launchWaitSeconds);
    if (!clock.sleepMs(launchSettleMs(waits.launchAddMs, settings.programWaitMs(path))))
        return 0;
    Window w = mainWindowOf(desktop, pid);
    if (!w) {
        // A launcher that started the real program and perhaps ended.
        for (pid_t child : desktop.childProcesses(pid)) {
            waitForInputIdle(desktop, clock, child, waits.launchWaitSeconds);
            if ((w = mainWindowOf(desktop, child)))
                break;
        }
    }
    if (!w)
        return 0;
    if (desktop.isDisabled(w)) {
        // The result is not needed, because the loop below watches the window itself, for at most
        // launchWaitSeconds.
        desktop.pressEscape(w);
        const int64_t end = clock.nowMs() + int64_t(waits.launchWaitSeconds) * 1000;
        while (desktop.isDisabled(w) && clock.nowMs() < end && clock.sleepMs(100)) {
        }
        if (desktop.isDisabled(w))
            return 0;
    }
    if (const std::string script = settings.readyScript(path); !script.empty())
        runReadyScript(parseReadyScript(script), w, desktop, clock);
    return w;
}

}  // namespace pelx::delivery
