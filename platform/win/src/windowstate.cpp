// Window state, text, relations and window longs.

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "core.h"
#include "frame.h"
#include "pelx/textbuffer.h"
#include "windowtable.h"

using namespace pelx::win::detail;

namespace {

// Keeps the session alive while its table is used.
struct TableRef {
    // Callers test this before using the arrow, which dereferences the table without a check. It
    // is false both when there is no session and when the session has no table.
    std::shared_ptr<Session> session;
    WindowTable* operator->() const { return session->table.get(); }
    explicit operator bool() const { return session && session->table; }
};

TableRef table() {
    return {currentSession()};
}

// Writes nothing and returns 0 for a null buffer or a size below 1, so the cast to size_t never
// sees a negative number.
int copyOut(const std::string& text, char* buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    // Never cut a UTF-8 sequence in half.
    return static_cast<int>(
        pelx::copyText(text, buffer, static_cast<size_t>(size), pelx::CutAt::Character));
}

// The new visible and minimised state for a ShowWindow command.
void showState(int command, uint32_t flags, bool* visible, bool* iconic) {
    *visible = command != SW_HIDE;
    *iconic = (flags & kFlagIconic) != 0;
    // Commands not listed keep the minimised state. A minimised window that gets SW_HIDE and later
    // an unlisted show command is therefore still minimised when it reappears.
    switch (command) {
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            *iconic = true;
            break;
        case SW_SHOWNORMAL:
        case SW_SHOWMAXIMIZED:
        case SW_RESTORE:
            *iconic = false;
            break;
        default:
            break;
    }
}

}  // namespace

// Windows of this process are answered from its own records. Other handles go to the shared table,
// where ownerOf gives 0 for a stale handle or one whose process is gone.
BOOL IsWindow(HWND hwnd) {
    if (hwnd == 0)
        return FALSE;
    if (auto w = localWindow(hwnd))
        return TRUE;
    auto t = table();
    return t && t->ownerOf(hwnd) != 0;
}

// Returns the previous visibility, not success. A window of another process is handled by a remote
// call, and one of another thread by running this same function again on its owner thread. A
// failed hand-over gives FALSE, which looks the same as "was hidden".
BOOL ShowWindow(HWND hwnd, int command) {
    auto w = localWindow(hwnd);
    LRESULT r = 0;
    if (!w)
        return remoteCall(hwnd, static_cast<uint32_t>(CallOp::Show), static_cast<WPARAM>(command),
                          {}, &r)
                   ? static_cast<BOOL>(r)
                   : FALSE;
    // The code below calls the window procedure directly, so it has to run on the thread that owns
    // the window's queue.
    if (!isOwnerThread(*w->queue))
        return runOnOwner(
                   w, [=] { return static_cast<LRESULT>(ShowWindow(hwnd, command)); }, &r)
                   ? static_cast<BOOL>(r)
                   : FALSE;
    const bool was = (w->flags & kFlagVisible) != 0;
    bool visible, iconic;
    showState(command, w->flags.load(), &visible, &iconic);
    // The message goes out only when visibility changes, and before the new state is stored.
    // SW_MINIMIZE on a visible window, for example, sends none and changes just the minimised
    // flag.
    if (visible != was) {
        callProc(w, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
        // The procedure may have destroyed the window while handling the message, and then there
        // is no state left to set.
        if (!IsWindow(hwnd))
            return was;
    }
    // The second argument names the bits to set and the third those to clear. Each of the two
    // flags is in exactly one of them, so both end up defined.
    setHostState(hwnd, (visible ? kFlagVisible : 0) | (iconic ? kFlagIconic : 0),
                 (visible ? 0 : kFlagVisible) | (iconic ? 0 : kFlagIconic));
    if (w->host)
        w->host->show(command);
    return was ? TRUE : FALSE;
}

// Returns whether the window was disabled before. It uses the same routing as ShowWindow: remote
// call, owner thread, then the real work.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    auto w = localWindow(hwnd);
    LRESULT r = 0;
    if (!w)
        return remoteCall(hwnd, static_cast<uint32_t>(CallOp::Enable), enable ? 1 : 0, {}, &r)
                   ? static_cast<BOOL>(r)
                   : FALSE;
    if (!isOwnerThread(*w->queue))
        return runOnOwner(
                   w, [=] { return static_cast<LRESULT>(EnableWindow(hwnd, enable)); }, &r)
                   ? static_cast<BOOL>(r)
                   : FALSE;
    const bool wasDisabled = (w->flags & kFlagDisabled) != 0;
    // Nothing to do if the state already matches. With enable 0 on a disabled window both sides
    // are true, so it returns TRUE without sending WM_ENABLE.
    if (wasDisabled == !enable)
        return wasDisabled;
    setHostState(hwnd, enable ? 0 : kFlagDisabled, enable ? kFlagDisabled : 0);
    if (w->host)
        w->host->enable(enable != 0);
    // Unlike WM_SHOWWINDOW, this message is sent after the state has been set and the host told.
    callProc(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

// For windows of other processes this uses the table's lookup, which takes no file lock, so state
// queries stay cheap. Flags are 0 when the handle is not found.
static uint32_t flagsOf(HWND hwnd, bool* found) {
    if (auto w = localWindow(hwnd)) {
        *found = true;
        return w->flags.load();
    }
    uint32_t flags = 0;
    auto t = table();
    *found = t && t->lookup(hwnd, nullptr, nullptr, &flags);
    return flags;
}

// A child counts as visible only if each ancestor up to the first non-child window is visible too.
// The limit of 64 steps ends a parent chain that loops, and a child whose parent is 0 also yields
// FALSE.
BOOL IsWindowVisible(HWND hwnd) {
    for (int depth = 0; depth < 64 && hwnd; ++depth) {
        bool found;
        uint32_t flags = flagsOf(hwnd, &found);
        if (!found || !(flags & kFlagVisible))
            return FALSE;
        DWORD style = 0;
        HWND parent = 0;
        if (auto w = localWindow(hwnd)) {
            style = w->style;
            parent = w->parent;
        } else if (auto t = table()) {
            // The window can vanish between reading its flags and this read, hence the second
            // check.
            auto e = t->get(hwnd);
            if (!e)
                return FALSE;
            style = e->style;
            parent = e->parent;
        }
        if (!(style & WS_CHILD))
            return TRUE;
        hwnd = parent;
    }
    return FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    bool found;
    uint32_t flags = flagsOf(hwnd, &found);
    return found && !(flags & kFlagDisabled);
}

BOOL IsIconic(HWND hwnd) {
    bool found;
    uint32_t flags = flagsOf(hwnd, &found);
    return found && (flags & kFlagIconic);
}

// A local window gets the pointer as it is, null included, while the remote call needs a string
// and gets an empty one for null. The remote case succeeds only if both the call and the owner's
// answer do.
BOOL SetWindowText(HWND hwnd, const char* text) {
    if (localWindow(hwnd))
        return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
    LRESULT r = 0;
    return remoteCall(hwnd, static_cast<uint32_t>(CallOp::SetText), 0, text ? text : "", &r) && r;
}

// A local window is asked with WM_GETTEXT. For another process the title stored in the table is
// used, so a hung owner cannot block the caller, but text beyond the 256-byte title field is lost.
int GetWindowText(HWND hwnd, char* buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    // Cleared first so that each failing path below leaves an empty string.
    buffer[0] = '\0';
    if (localWindow(hwnd))
        return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size),
                                            reinterpret_cast<LPARAM>(buffer)));
    auto t = table();
    auto e = t ? t->get(hwnd) : std::nullopt;
    return e ? copyOut(e->title, buffer, size) : 0;
}

// Counts bytes, not characters, for another process's window, and covers just what fits the
// table's title field.
int GetWindowTextLength(HWND hwnd) {
    if (localWindow(hwnd))
        return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
    auto t = table();
    auto e = t ? t->get(hwnd) : std::nullopt;
    return e ? static_cast<int>(e->title.size()) : 0;
}

int GetClassName(HWND hwnd, char* buffer, int size) {
    if (auto w = localWindow(hwnd))
        return copyOut(w->cls->name, buffer, size);
    auto t = table();
    auto e = t ? t->get(hwnd) : std::nullopt;
    if (!e) {
        // copyOut is not reached for an unknown handle, so the buffer is terminated here.
        if (buffer && size > 0)
            buffer[0] = '\0';
        return 0;
    }
    return copyOut(e->className, buffer, size);
}

// Returns the thread id, or 0 for an unknown handle. The process id is zeroed first, so it reads 0
// on failure as well.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
    if (processId)
        *processId = 0;
    if (auto w = localWindow(hwnd)) {
        if (processId)
            *processId = static_cast<DWORD>(::getpid());
        return w->queue->tid;
    }
    uint32_t pid = 0, tid = 0;
    auto t = table();
    if (!t || !t->lookup(hwnd, &pid, &tid, nullptr))
        return 0;
    if (processId)
        *processId = pid;
    return tid;
}

// --- Relations -------------------------------------------------------------------------

static bool relations(HWND hwnd, HWND* parent, HWND* owner, DWORD* style) {
    if (auto w = localWindow(hwnd)) {
        *parent = w->parent;
        *owner = w->owner;
        *style = w->style;
        return true;
    }
    auto t = table();
    auto e = t ? t->get(hwnd) : std::nullopt;
    if (!e)
        return false;
    *parent = e->parent;
    *owner = e->owner;
    *style = e->style;
    return true;
}

// Yields the owner for a window without WS_CHILD, so a top-level window with no owner gives 0.
HWND GetParent(HWND hwnd) {
    HWND parent, owner;
    DWORD style;
    if (!relations(hwnd, &parent, &owner, &style))
        return 0;
    return (style & WS_CHILD) ? parent : owner;
}

// Finds indirect children too. If C is a child of B and B of A, IsChild(A, C) compares B first,
// steps up and matches A on the second pass. Ownership does not count, because the walk stops at
// the first window without WS_CHILD.
BOOL IsChild(HWND parent, HWND hwnd) {
    for (int depth = 0; depth < 64; ++depth) {
        HWND p, owner;
        DWORD style;
        if (!relations(hwnd, &p, &owner, &style) || !(style & WS_CHILD))
            return FALSE;
        if (p == parent)
            return TRUE;
        hwnd = p;
    }
    return FALSE;
}

// --- Window longs ------------------------------------------------------------------------

static LONG_PTR getLong(HWND hwnd, int index, bool wide) {
    auto w = localWindow(hwnd);
    if (!w)
        return 0;
    Process& p = process();
    std::lock_guard lk(p.m);
    if (index >= 0) {
        const size_t width = wide ? sizeof(LONG_PTR) : sizeof(LONG);
        // The whole value must fit. With 8 extra bytes, an 8-byte read at index 4 needs 12 and is
        // refused, while a 4-byte read there just fits.
        if (static_cast<size_t>(index) + width > w->extra.size())
            return 0;
        if (wide) {
            LONG_PTR v;
            // Copied bytewise because the index may be any offset, aligned or not.
            std::memcpy(&v, w->extra.data() + index, sizeof v);
            return v;
        }
        LONG v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
    }
    switch (index) {
        case GWLP_USERDATA:
            return wide ? w->userData : static_cast<LONG>(w->userData);
        case GWLP_WNDPROC:
            // A procedure pointer is given out only through the pointer-sized call.
            return wide ? reinterpret_cast<LONG_PTR>(w->proc) : 0;
        case GWLP_HINSTANCE:
            return static_cast<LONG_PTR>(w->hInstance);
        case GWLP_HWNDPARENT:
            return static_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
        case GWLP_ID:
            return static_cast<LONG_PTR>(w->id);
        // The stored style lacks the visible, disabled and minimised bits, as setLong strips them.
        // They are put back here from the live flags.
        case GWL_STYLE: {
            const uint32_t f = w->flags.load();
            return static_cast<LONG>(w->style | ((f & kFlagVisible) ? WS_VISIBLE : 0) |
                                     ((f & kFlagDisabled) ? WS_DISABLED : 0) |
                                     ((f & kFlagIconic) ? WS_MINIMIZE : 0));
        }
        case GWL_EXSTYLE:
            return static_cast<LONG>(w->exStyle);
        default:
            return 0;
    }
}

static LONG_PTR setLong(HWND hwnd, int index, LONG_PTR value, bool wide) {
    auto w = localWindow(hwnd);
    if (!w)
        return 0;
    // getLong locks p.m itself, so it has to run before the lock below is taken.
    LONG_PTR old = getLong(hwnd, index, wide);
    bool relationsChanged = false;
    {
        Process& p = process();
        std::lock_guard lk(p.m);
        if (index >= 0) {
            const size_t width = wide ? sizeof(LONG_PTR) : sizeof(LONG);
            if (static_cast<size_t>(index) + width > w->extra.size())
                return 0;
            if (wide) {
                std::memcpy(w->extra.data() + index, &value, sizeof value);
            } else {
                const LONG v = static_cast<LONG>(value);
                std::memcpy(w->extra.data() + index, &v, sizeof v);
            }
            return old;
        }
        switch (index) {
            case GWLP_USERDATA:
                w->userData = wide ? value : static_cast<LONG>(value);
                break;
            case GWLP_WNDPROC:
                // Refuses a null procedure, which later messages would call, and a narrow value
                // that cannot hold a pointer.
                if (!wide || value == 0)
                    return 0;
                w->proc = reinterpret_cast<WNDPROC>(value);
                break;
            case GWLP_HINSTANCE:
                w->hInstance = static_cast<uint32_t>(value);
                break;
            case GWLP_ID:
                w->id = static_cast<uintptr_t>(value);
                break;
            case GWLP_HWNDPARENT:
                // Only the owner can be changed here. For a child this index reads the parent, and
                // writing it is refused.
                if (w->style & WS_CHILD)
                    return 0;
                w->owner = static_cast<HWND>(value);
                relationsChanged = true;
                break;
            // A window that is already a child keeps WS_CHILD even if the new value lacks it.
            case GWL_STYLE:
                // Visibility, enabling and minimising go through their own calls.
                w->style = (static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_DISABLED | WS_MINIMIZE)) |
                           (w->style & WS_CHILD);
                relationsChanged = true;
                break;
            case GWL_EXSTYLE:
                w->exStyle = static_cast<DWORD>(value);
                relationsChanged = true;
                break;
            default:
                return 0;
        }
    }
    // Done after p.m is released, since the table update can wait seconds for its file lock.
    if (relationsChanged)
        if (auto t = table())
            t->setRelations(hwnd, w->parent, w->owner, w->style, w->exStyle);
    return old;
}

LONG GetWindowLong(HWND hwnd, int index) {
    return static_cast<LONG>(getLong(hwnd, index, false));
}
LONG SetWindowLong(HWND hwnd, int index, LONG value) {
    return static_cast<LONG>(setLong(hwnd, index, value, false));
}
LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
    return getLong(hwnd, index, true);
}
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
    return setLong(hwnd, index, value, true);
}
