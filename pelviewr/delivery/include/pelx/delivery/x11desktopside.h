#pragma once
// The desktop side of copying on X11: windows from the window manager, the
// program of a window from /proc/<pid>/exe, icons from _NET_WM_ICON or the
// program's desktop entry, the keyboard hooks of pelkey03, XDND drops.

#include <memory>

#include "pelx/delivery/desktopside.h"

namespace pelx::x11 {
class Desktop;
}

namespace pelx::delivery {

class X11DesktopSide : public DesktopSide {
public:
    // Null when there is no X display.
    static std::unique_ptr<X11DesktopSide> open();
    ~X11DesktopSide() override;

    std::vector<Window> topLevelWindows() override;
    bool isWindow(Window w) override;
    bool isVisible(Window w) override;
    bool hasParent(Window w) override;
    bool isDisabled(Window w) override;
    std::string title(Window w) override;
    std::string windowClass(Window w) override;
    std::vector<Window> childWindows(Window w) override;
    std::vector<Window> descendantWindows(Window w) override;
    std::optional<std::vector<MenuPopup>> menuOf(Window w) override;
    Window dropTarget(Window w) override;
    bool hasObjectDropTarget(Window w) override;
    pid_t processOf(Window w) override;
    std::string programOfWindow(Window w) override;
    std::vector<pid_t> childProcesses(pid_t pid) override;
    bool isRunning(pid_t pid) override;
    pid_t startProgram(const std::vector<std::string>& argv) override;
    QImage programIcon(Window w, const std::string& programPath) override;
    bool requestPaste(Window w) override;
    void endPaste() override;
    bool pressEscape(Window w) override;
    Drop dropFile(Window receiver, const std::string& path) override;
    bool bringToFront(Window w) override;

    pelx::x11::Desktop& desktop() { return *desktop_; }

private:
    explicit X11DesktopSide(std::unique_ptr<pelx::x11::Desktop> d);
    std::unique_ptr<pelx::x11::Desktop> desktop_;
};

// The program file of a process (/proc/<pid>/exe); empty when unknown.
std::string programOfProcess(pid_t pid);
// "file://" and the path with everything but unreserved characters and '/'
// percent-encoded.
std::string fileUri(const std::string& path);

}  // namespace pelx::delivery
