#pragma once
// The programs of the copy-to list: one item per top-level window of a
// running program, then the included programs, then the recently used ones;
// kept up to date as windows appear and disappear.

#include <QImage>
#include <functional>
#include <string>
#include <vector>

#include "pelx/delivery/copytosettings.h"
#include "pelx/delivery/desktopside.h"

namespace pelx::delivery {

struct AppEntry {
    int fromSettings = 0;  // 1 for a program of "COPYTO.Include"
    Window window = 0;     // its top-level window, 0 when not running
    std::string path;
};

struct AppItem {
    std::string text;
    int image = 0;  // index into images()
    AppEntry entry;
};

class AppListModel {
public:
    AppListModel(DesktopSide& desktop, const CopyToSettings& settings, Clock& clock)
        : desktop_(desktop), settings_(settings), clock_(clock) {}

    void fill();
    void windowCreated(Window w);
    void windowDestroyed(Window w);

    const std::vector<AppItem>& items() const { return items_; }
    const std::vector<QImage>& images() const { return images_; }
    int findWindow(Window w) const;
    int findPath(const std::string& path) const;

    // Told after every change, with the index of the item concerned.
    std::function<void(int index)> inserted, removed, updated;

private:
    bool addWindowItem(Window w);
    void addItem(AppItem item, const QImage& icon);
    DesktopSide& desktop_;
    const CopyToSettings& settings_;
    Clock& clock_;
    std::vector<AppItem> items_;
    std::vector<QImage> images_;
};

// Waits until the process shows a visible top-level window (a program of the
// desktop has nothing closer to "ready for input") or ends, at most
// `seconds`. true when it shows one.
bool waitForInputIdle(DesktopSide& desktop, Clock& clock, pid_t pid, int seconds);

}  // namespace pelx::delivery
