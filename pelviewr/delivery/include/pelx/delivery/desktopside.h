#pragma once
// What copying to another program needs of the desktop and of time: the
// top-level windows and their programs, starting programs, the hooks that
// make a program paste or press Escape, dropping a file. The X11 desktop
// implements it (x11desktopside.h); tests give fakes.

#include <sys/types.h>

#include <QImage>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelx::delivery {

using Window = uint32_t;  // a top-level window of the desktop; 0 is none

struct MenuItem {
    std::string text;
    bool popup = false;   // opens a further pop-up
    bool grayed = false;  // grayed or disabled
};
using MenuPopup = std::vector<MenuItem>;

class DesktopSide {
public:
    virtual ~DesktopSide() = default;

    // Windows.
    virtual std::vector<Window> topLevelWindows() = 0;  // in the desktop's order
    virtual bool isWindow(Window w) = 0;
    virtual bool isVisible(Window w) = 0;
    virtual bool hasParent(Window w) = 0;  // a transient (dialog) of another window
    virtual bool isDisabled(Window w) = 0;
    virtual std::string title(Window w) = 0;
    virtual std::string windowClass(Window w) = 0;
    virtual std::vector<Window> childWindows(Window w) = 0;
    virtual std::vector<Window> descendantWindows(Window w) = 0;
    // The window's menu bar as pop-ups, when the desktop can tell.
    virtual std::optional<std::vector<MenuPopup>> menuOf(Window w) = 0;
    virtual Window dropTarget(Window w) = 0;  // w or its first descendant taking dropped files
    virtual bool hasObjectDropTarget(Window w) = 0;

    // Processes.
    virtual pid_t processOf(Window w) = 0;
    virtual std::string programOfWindow(Window w) = 0;  // canonical program path, "" unknown
    virtual std::vector<pid_t> childProcesses(pid_t pid) = 0;
    virtual bool isRunning(pid_t pid) = 0;
    // Starts argv[0] with the other elements as its arguments, never through
    // a shell. The process id, or -1.
    virtual pid_t startProgram(const std::vector<std::string>& argv) = 0;

    // The program's small icon (of its window when it has one).
    virtual QImage programIcon(Window w, const std::string& programPath) = 0;

    // Delivery. Each answers whether the request reached the target.
    virtual bool requestPaste(Window w) = 0;  // hook installed, messages sent
    virtual void endPaste() = 0;              // hook removed
    virtual bool pressEscape(Window w) = 0;
    enum class Drop { Taken, Refused, Failed };  // Refused: the target answered no
    virtual Drop dropFile(Window receiver, const std::string& path) = 0;
    virtual bool bringToFront(Window w) = 0;
};

// Time for the waits. Sleeps go on handling the viewer's own events; false
// when a quit request arrived (it is passed on).
class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t nowMs() = 0;
    virtual bool sleepMs(int ms) = 0;
};

// The system clock, sleeping while pumping the viewer's messages.
Clock& systemClock();

}  // namespace pelx::delivery
