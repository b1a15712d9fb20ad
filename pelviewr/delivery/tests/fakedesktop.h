/*
 * Replaces the real desktop and clock behind the DesktopSide and Clock interfaces with plain data
 * that a test can set and read. Queries answer from the maps of windows, programs and child
 * processes, while requests are added to calls or started and return what the test has set.
 * Nothing moves by itself: the hooks onStart and onSleep let a test change the desktop in the
 * middle of a launch or a wait.
 */
#pragma once
// A desktop of windows and processes described by the test, with a clock
// that only moves when slept on, and a record of what was asked of it.

#include <map>
#include <string>
#include <vector>

#include "pelx/delivery/desktopside.h"

namespace pelx::delivery::testing {

struct FakeWindow {
    // The defaults describe an ordinary visible window, and the order of the arguments lets tests
    // write {"Busy", pid, true, false, true} for a disabled one.
    FakeWindow(std::string t = {}, pid_t p = 0, bool v = true, bool par = false, bool dis = false)
        : title(std::move(t)), pid(p), visible(v), parent(par), disabled(dis) {}
    std::string title;
    pid_t pid = 0;
    bool visible = true;
    bool parent = false;
    bool disabled = false;
    std::string cls;
    Window dropTarget = 0;
    bool objectDrop = false;
    // No value means no menu bar; an empty list means a bar without pop-ups. The two lead to
    // different delivery methods.
    std::optional<std::vector<MenuPopup>> menu;
};

class FakeClock : public Clock {
public:
    int64_t now = 0;
    int64_t slept = 0;
    std::function<void()> onSleep;
    int64_t nowMs() override { return now; }
    // Time moves before the hook runs, so the hook sees the clock as it is after the sleep.
    bool sleepMs(int ms) override {
        now += ms;
        slept += ms;
        if (onSleep)
            onSleep();
        return true;
    }
};

class FakeDesktop : public DesktopSide {
public:
    std::map<Window, FakeWindow> windows;
    // Keeps the order in which windows were added, which the map would lose by sorting on the id.
    // Change both through add() and remove().
    std::vector<Window> order;
    std::map<pid_t, std::string> programs;
    std::map<pid_t, std::vector<pid_t>> children;
    std::vector<std::vector<std::string>> started;
    std::vector<std::string> calls;
    pid_t nextPid = 500;
    bool pasteReaches = true, dropReaches = true;
    std::function<void(pid_t)> onStart;

    void add(Window w, FakeWindow fw) {
        windows[w] = std::move(fw);
        order.push_back(w);
    }
    void remove(Window w) {
        windows.erase(w);
        std::erase(order, w);
    }

    std::vector<Window> topLevelWindows() override { return order; }
    bool isWindow(Window w) override { return windows.count(w) > 0; }
    // The isWindow check must come first, since indexing the map with an unknown id would create
    // that window.
    bool isVisible(Window w) override { return isWindow(w) && windows[w].visible; }
    bool hasParent(Window w) override { return isWindow(w) && windows[w].parent; }
    bool isDisabled(Window w) override { return isWindow(w) && windows[w].disabled; }
    std::string title(Window w) override { return isWindow(w) ? windows[w].title : ""; }
    std::string windowClass(Window w) override { return isWindow(w) ? windows[w].cls : ""; }
    std::vector<Window> childWindows(Window) override { return {}; }
    std::vector<Window> descendantWindows(Window) override { return {}; }
    std::optional<std::vector<MenuPopup>> menuOf(Window w) override {
        return isWindow(w) ? windows[w].menu : std::nullopt;
    }
    Window dropTarget(Window w) override { return isWindow(w) ? windows[w].dropTarget : 0; }
    bool hasObjectDropTarget(Window w) override { return isWindow(w) && windows[w].objectDrop; }
    pid_t processOf(Window w) override { return isWindow(w) ? windows[w].pid : 0; }
    std::string programOfWindow(Window w) override {
        // A process without an entry gives an empty path, which stands for a program that was not
        // found.
        return isWindow(w) ? programs[windows[w].pid] : "";
    }
    std::vector<pid_t> childProcesses(pid_t pid) override { return children[pid]; }
    bool isRunning(pid_t pid) override { return programs.count(pid) > 0; }
    pid_t startProgram(const std::vector<std::string>& argv) override {
        started.push_back(argv);
        const pid_t pid = nextPid++;
        // The program is entered before onStart runs, so a window the hook adds for this pid
        // already resolves to its path.
        programs[pid] = argv.front();
        if (onStart)
            onStart(pid);
        return pid;
    }
    QImage programIcon(Window w, const std::string& path) override {
        QImage img(16, 16, QImage::Format_ARGB32);
        // The colour comes from a hash of the path with alpha forced to opaque, so equal paths
        // give equal icons whatever the window.
        img.fill(qHash(QString::fromStdString(path)) | 0xFF000000u);
        (void)w;
        return img;
    }
    bool requestPaste(Window w) override {
        calls.push_back("paste " + std::to_string(w));
        // The call is recorded even when the request is set to fail, so tests can see that it was
        // tried.
        return pasteReaches;
    }
    void endPaste() override { calls.push_back("endpaste"); }
    bool pressEscape(Window w) override {
        calls.push_back("escape " + std::to_string(w));
        return true;
    }
    Drop dropFile(Window receiver, const std::string& path) override {
        calls.push_back("drop " + std::to_string(receiver) + " " + path);
        return dropReaches ? Drop::Taken : Drop::Failed;
    }
    bool bringToFront(Window w) override {
        calls.push_back("front " + std::to_string(w));
        return true;
    }
};

}  // namespace pelx::delivery::testing
