// Enumerating and finding windows of the whole session.

#include <unistd.h>

#include <strings.h>
#include <algorithm>

#include "core.h"
#include "transport.h"
#include "windowtable.h"

using namespace pelx::win::detail;

namespace {

// Answers window queries from a snapshot of the session's window table, taken afresh through
// allWindows, with this function passed along to remove a process's socket. The Enum functions
// first collect handles from the snapshot and then run the callback over them in walk, while the
// Find functions return the first match in snapshot order. GetWindow works out relations from the
// style, parent and owner of the entries.
void removeDeadSocket(pid_t pid, void* context) {
    Transport::removeSocketOf(*static_cast<const std::string*>(context), pid);
}

std::vector<TableEntry> allWindows() {
    auto s = currentSession();
    if (!s)
        return {};
    return s->table->snapshot(removeDeadSocket, &s->dir);
}

bool isTopLevel(const TableEntry& e) {
    return !(e.style & WS_CHILD);
}

// A null argument matches anything, but an empty string matches only an empty text. Titles are
// compared whole, not by prefix.
bool matches(const TableEntry& e, const char* className, const char* title) {
    if (className && ::strcasecmp(e.className.c_str(), className) != 0)
        return false;
    if (title && ::strcasecmp(e.title.c_str(), title) != 0)
        return false;
    return true;
}

// Adds each child before its own children: if A has children B and C, and B has child D, the
// result is B, D, C. The depth limit also ends the recursion should the parent links form a loop.
void descendants(const std::vector<TableEntry>& all, HWND parent, std::vector<HWND>& out,
                 int depth) {
    if (depth > 64)
        return;
    for (const TableEntry& e : all) {
        if (e.parent != parent || isTopLevel(e))
            continue;
        out.push_back(e.hwnd);
        descendants(all, e.hwnd, out, depth + 1);
    }
}

// Each handle is checked just before its callback, because an earlier callback may have destroyed
// that window. An empty list returns TRUE; a null callback or one that stops the walk gives FALSE.
BOOL walk(const std::vector<HWND>& handles, WNDENUMPROC proc, LPARAM lParam) {
    if (!proc)
        return FALSE;
    for (HWND h : handles) {
        if (!IsWindow(h))
            continue;  // gone while we walked
        if (!proc(h, lParam))
            return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
    std::vector<HWND> handles;
    for (const TableEntry& e : allWindows())
        if (isTopLevel(e))
            handles.push_back(e.hwnd);
    return walk(handles, proc, lParam);
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    if (parent == 0)
        return EnumWindows(proc, lParam);
    std::vector<HWND> handles;
    descendants(allWindows(), parent, handles, 0);
    return walk(handles, proc, lParam);
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
    // Thread numbers are matched within this process only, so another program's thread yields an
    // empty list.
    const uint32_t self = static_cast<uint32_t>(::getpid());
    std::vector<HWND> handles;
    for (const TableEntry& e : allWindows())
        if (isTopLevel(e) && e.pid == self && e.tid == threadId)
            handles.push_back(e.hwnd);
    return walk(handles, proc, lParam);
}

HWND FindWindow(const char* className, const char* windowName) {
    for (const TableEntry& e : allWindows())
        if (isTopLevel(e) && matches(e, className, windowName))
            return e.hwnd;
    return 0;
}

HWND FindWindowEx(HWND parent, HWND childAfter, const char* className, const char* windowName) {
    // Candidates up to and including childAfter are skipped: with siblings 5, 7, 9 and childAfter
    // 7, testing starts at 9. If childAfter is not among the candidates, the result is 0.
    bool started = childAfter == 0;
    for (const TableEntry& e : allWindows()) {
        const bool candidate = parent == 0 ? isTopLevel(e) : (!isTopLevel(e) && e.parent == parent);
        if (!candidate)
            continue;
        if (!started) {
            started = e.hwnd == childAfter;
            continue;
        }
        if (matches(e, className, windowName))
            return e.hwnd;
    }
    return 0;
}

HWND GetWindow(HWND hwnd, UINT relation) {
    // A window of this process is answered from its own record without a snapshot; others fall
    // through to the table.
    if (relation == GW_OWNER) {
        if (auto w = localWindow(hwnd))
            return (w->style & WS_CHILD) ? 0 : w->owner;
    }
    const auto all = allWindows();
    auto self =
        std::find_if(all.begin(), all.end(), [&](const TableEntry& e) { return e.hwnd == hwnd; });
    if (self == all.end())
        return 0;
    // Top-level windows all count as siblings, whatever their owner. The window itself also
    // qualifies, so GW_HWNDFIRST and GW_HWNDLAST can return hwnd.
    auto sibling = [&](const TableEntry& e) {
        return isTopLevel(*self) ? isTopLevel(e) : (!isTopLevel(e) && e.parent == self->parent);
    };
    switch (relation) {
        case GW_OWNER:
            return isTopLevel(*self) ? self->owner : 0;
        case GW_CHILD:
            for (const TableEntry& e : all)
                if (!isTopLevel(e) && e.parent == hwnd)
                    return e.hwnd;
            return 0;
        case GW_HWNDNEXT:
            for (auto it = self + 1; it != all.end(); ++it)
                if (sibling(*it))
                    return it->hwnd;
            return 0;
        case GW_HWNDPREV:
            // A reverse iterator made from self refers to the entry before it, so the search
            // begins at the nearest earlier window and never returns hwnd.
            for (auto it = std::make_reverse_iterator(self); it != all.rend(); ++it)
                if (sibling(*it))
                    return it->hwnd;
            return 0;
        case GW_HWNDFIRST:
            for (const TableEntry& e : all)
                if (sibling(e))
                    return e.hwnd;
            return 0;
        case GW_HWNDLAST:
            for (auto it = all.rbegin(); it != all.rend(); ++it)
                if (sibling(*it))
                    return it->hwnd;
            return 0;
        default:
            return 0;
    }
}
