/*
 * Asks other programs' windows of one class to close and waits, within a time bound, until they
 * are gone, reporting how many were asked and how many remain.
 */
#include "pelx/viewer/closeviewers.h"

#include <strings.h>

#include <vector>

#include "pelx/win/pump.h"
#include "pelx/win/winapi.h"

namespace pelx::viewer {
namespace {

struct Walk {
    const char* className;
    std::vector<HWND> found;
};

BOOL collect(HWND hwnd, LPARAM lParam) {
    auto* walk = reinterpret_cast<Walk*>(lParam);
    char name[128] = {};
    GetClassName(hwnd, name, sizeof name);
    if (strcasecmp(name, walk->className) == 0 && !pelx::win::isLocalWindow(hwnd))
        walk->found.push_back(hwnd);
    // TRUE keeps the enumeration going, so matches after the first are collected too.
    return TRUE;
}

}  // namespace

CloseResult closeRunningViewers(std::chrono::milliseconds bound, const char* className) {
    Walk walk{className, {}};
    EnumWindows(collect, reinterpret_cast<LPARAM>(&walk));
    CloseResult result;
    for (HWND h : walk.found)
        if (PostMessage(h, WM_CLOSE, 0, 0))
            ++result.asked;
    // Counts all windows found, including one whose post failed, so the remaining count can exceed
    // the asked one.
    auto alive = [&] {
        int n = 0;
        for (HWND h : walk.found)
            n += IsWindow(h) ? 1 : 0;
        return n;
    };
    pelx::win::pumpUntil([&] { return alive() == 0; }, bound, std::chrono::milliseconds(20));
    result.remaining = alive();
    return result;
}

}  // namespace pelx::viewer
