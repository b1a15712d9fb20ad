/*
 * Builds the list of programs that can receive the page and keeps it in step with windows that
 * open and close. The filling order matters: windows go in first, and included and recent programs
 * are then checked by path against what is already listed. Items and icons sit in two vectors
 * joined by an index, and the callbacks run after both have been changed.
 */
#include "pelx/delivery/applist.h"

#include "pelx/delivery/desktopentries.h"

namespace pelx::delivery {

// Looks before it checks the time, so even 0 seconds gives one look. False covers a process that
// ended, a timeout and a quit request alike.
bool waitForInputIdle(DesktopSide& desktop, Clock& clock, pid_t pid, int seconds) {
    const int64_t end = clock.nowMs() + int64_t(seconds) * 1000;
    for (;;) {
        for (Window w : desktop.topLevelWindows())
            if (desktop.processOf(w) == pid && desktop.isVisible(w))
                return true;
        if (!desktop.isRunning(pid) || clock.nowMs() >= end)
            return false;
        if (!clock.sleepMs(100))
            return false;
    }
}

int AppListModel::findWindow(Window w) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (w && items_[i].entry.window == w)
            return int(i);
    return -1;
}

int AppListModel::findPath(const std::string& path) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (samePath(items_[i].entry.path, path))
            return int(i);
    return -1;
}

void AppListModel::addItem(AppItem item, const QImage& icon) {
    item.image = int(images_.size());
    images_.push_back(icon);
    items_.push_back(std::move(item));
    if (inserted)
        inserted(int(items_.size()) - 1);
}

bool AppListModel::addWindowItem(Window w) {
    if (!desktop_.isWindow(w) || !desktop_.isVisible(w) || desktop_.hasParent(w))
        return false;
    std::string title = desktop_.title(w);
    if (title.empty())
        return false;
    if (title.size() > 127)
        title.resize(127);
    const std::string path = desktop_.programOfWindow(w);
    if (path.empty() || settings_.isExcluded(path))
        return false;
    addItem({title, 0, {0, w, path}}, desktop_.programIcon(w, path));
    return true;
}

void AppListModel::fill() {
    for (Window w : desktop_.topLevelWindows())
        addWindowItem(w);
    for (const std::string& path : settings_.includedPrograms()) {
        if (settings_.isExcluded(path))
            continue;
        if (const int at = findPath(path); at >= 0) {
            // A running program that is also included keeps its window item and is only marked.
            // With several windows of one program the first item alone gets the mark, which
            // windowDestroyed later uses to keep it.
            items_[at].entry.fromSettings = 1;
            continue;
        }
        addItem({programDisplayName(path), 0, {1, 0, path}}, desktop_.programIcon(0, path));
    }
    for (const std::string& path : settings_.recentPrograms()) {
        if (findPath(path) >= 0 || settings_.isExcluded(path))
            continue;
        addItem({programDisplayName(path), 0, {0, 0, path}}, desktop_.programIcon(0, path));
    }
}

void AppListModel::windowCreated(Window w) {
    const pid_t pid = desktop_.processOf(w);
    if (pid > 0) {
        const WaitTimes waits = settings_.waitTimes();
        waitForInputIdle(desktop_, clock_, pid, waits.launchWaitSeconds);
        clock_.sleepMs(waits.launchAddMs);
    }
    // The waits handle events, so by now the window may be gone or the list changed; window and
    // index are therefore looked up only after them.
    if (!desktop_.isWindow(w) || !desktop_.isVisible(w) || desktop_.hasParent(w))
        return;
    int at = findWindow(w);
    if (at < 0) {
        const std::string path = desktop_.programOfWindow(w);
        // An item of the same program without a window takes over the new one, which avoids a
        // second row.
        for (size_t i = 0; i < items_.size() && at < 0 && !path.empty(); ++i)
            if (!items_[i].entry.window && samePath(items_[i].entry.path, path))
                at = int(i);
    }
    if (at >= 0) {
        if (!items_[at].entry.window) {
            items_[at].entry.window = w;
            if (updated)
                updated(at);
        }
        return;
    }
    addWindowItem(w);
}

void AppListModel::windowDestroyed(Window w) {
    const int at = findWindow(w);
    if (at < 0)
        return;
    if (items_[at].entry.fromSettings) {
        items_[at].entry.window = 0;
        if (updated)
            updated(at);
        return;
    }
    const int image = items_[at].image;
    items_.erase(items_.begin() + at);
    images_.erase(images_.begin() + image);
    // Closes the gap in the icon indexes: with image 2 erased, items using 3 and 4 now use 2 and
    // 3.
    for (auto& item : items_)
        if (item.image > image)
            --item.image;
    if (removed)
        removed(at);
}

}  // namespace pelx::delivery
