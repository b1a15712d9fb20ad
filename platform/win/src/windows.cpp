// Creating and destroying windows, the default window procedure.

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "core.h"
#include "log.h"
#include "pelx/textbuffer.h"
#include "windowtable.h"

using namespace pelx::win::detail;

namespace pelx::win::detail {

std::shared_ptr<WindowClass> findClass(const char* name);

// Calls the procedure directly on the current thread, past any queue. A window without a procedure
// answers 0, which createWindow takes as a refusal of WM_NCCREATE.
LRESULT callProc(const std::shared_ptr<Window>& w, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = w->proc;
    return proc ? proc(w->hwnd, message, wParam, lParam) : 0;
}

// Procedure of every window that has a host. With no handler, or an empty one, the messages get
// the default treatment.
LRESULT hostTrampoline(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto w = localWindow(hwnd);
    if (w && w->handler && *w->handler) {
        auto handler = w->handler;  // may be replaced while it runs
        return (*handler)(hwnd, message, wParam, lParam);
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

namespace {

// Children (WS_CHILD with this parent) in creation order.
std::vector<std::shared_ptr<Window>> childrenOf(HWND parent) {
    std::vector<std::shared_ptr<Window>> out;
    Process& p = process();
    std::lock_guard lk(p.m);
    for (auto& [h, w] : p.windows)
        if (w->parent == parent && (w->style & WS_CHILD))
            out.push_back(w);
    // The registry's own order is not relied on; seq, filled in by the table when the window was
    // added, gives the order of creation.
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a->seq < b->seq; });
    return out;
}

// Top-level windows with this owner, in creation order. The shared pointers keep them alive after
// the lock is released.
std::vector<std::shared_ptr<Window>> ownedBy(HWND owner) {
    std::vector<std::shared_ptr<Window>> out;
    Process& p = process();
    std::lock_guard lk(p.m);
    for (auto& [h, w] : p.windows)
        if (w->owner == owner && !(w->style & WS_CHILD))
            out.push_back(w);
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a->seq < b->seq; });
    return out;
}

// Lists parents before their children: A with children B and C, and D under B, gives A, B, D, C.
// Walked backwards it gives C, D, B, A, which is how callers take windows down.
void subtree(const std::shared_ptr<Window>& root, std::vector<std::shared_ptr<Window>>& out) {
    out.push_back(root);
    for (auto& c : childrenOf(root->hwnd))
        subtree(c, out);
}

// Takes the window out of everything: registry, table, queue, timers.
void finish(const std::shared_ptr<Window>& w) {
    Process& p = process();
    {
        std::lock_guard lk(p.m);
        p.windows.erase(w->hwnd);
        if (w->cls)
            --w->cls->windows;
    }
    if (auto s = existingSession())
        s->table->remove(w->hwnd);
    // Collected under the queue's lock but finished after it is released, so finish() never runs
    // with the queue locked.
    std::deque<std::shared_ptr<IncomingSend>> orphaned;
    {
        std::lock_guard lk(w->queue->m);
        std::erase_if(w->queue->posted, [&](const MSG& m) { return m.hwnd == w->hwnd; });
        for (auto it = w->queue->sends.begin(); it != w->queue->sends.end();) {
            if ((*it)->hwnd == w->hwnd) {
                orphaned.push_back(*it);
                it = w->queue->sends.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& s : orphaned)
        s->finish(false, 0);
    // Timers are touched only on the owner's thread; dropWindowQuietly can bring us here from
    // another one.
    if (isOwnerThread(*w->queue))
        dropTimersOf(*w->queue, w->hwnd);
    if (w->host)
        w->host->windowGone();
}

// The text is stored before the host hears of it. The widget's title event then comes back to
// setHostTitle, which finds the same text and stops.
void setText(const std::shared_ptr<Window>& w, const char* text) {
    w->text = text ? text : "";
    if (auto s = existingSession())
        s->table->setTitle(w->hwnd, w->text);
    if (w->host)
        w->host->setTitle(w->text);
}

}  // namespace

// Returns 0 when any step fails. The window is entered in the table and the registry before its
// first message, because the procedure may already use the handle.
HWND createWindow(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x,
                  int y, int width, int height, HWND parentOrOwner, uintptr_t menu,
                  uint32_t instance, void* param, std::shared_ptr<HostHooks> host,
                  Procedure handler) {
    auto cls = findClass(className);
    if (!cls)
        return 0;
    auto q = currentQueue();
    qtLoopAvailable(*q);  // so that the Qt loop delivers this window's messages
    HWND parent = 0, owner = 0;
    if (style & WS_CHILD) {
        auto pw = localWindow(parentOrOwner);
        if (!pw || pw->queue != q)
            return 0;  // a child lives on its parent's thread
        parent = parentOrOwner;
    } else if (parentOrOwner != 0) {
        if (!IsWindow(parentOrOwner))
            return 0;
        // The owner is always a top-level window.
        owner = parentOrOwner;
        // Climbs from a child to its top-level window: a button inside a dialog yields the dialog.
        // A handle without a local window ends the climb, and 64 steps bound it.
        for (int depth = 0; depth < 64; ++depth) {
            auto ow = localWindow(owner);
            if (!ow || !(ow->style & WS_CHILD))
                break;
            owner = ow->parent;
        }
    }
    auto session = currentSession();
    if (!session)
        return 0;

    auto w = std::make_shared<Window>();
    w->queue = q;
    w->cls = cls;
    // A host's window runs the trampoline even if its class names another procedure.
    w->proc = host ? hostTrampoline : cls->wc.lpfnWndProc;
    if (handler)
        w->handler = std::make_shared<const Procedure>(std::move(handler));
    w->host = std::move(host);
    w->extra.assign(static_cast<size_t>(cls->wc.cbWndExtra), 0);
    // For a child the menu argument is its id; a top-level window keeps 0 here, though its
    // creation messages still carry the value.
    w->id = (style & WS_CHILD) ? menu : 0;
    // Stays out until the creation messages have succeeded; ShowWindow at the end makes the window
    // visible.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->parent = parent;
    w->owner = owner;
    w->hInstance = instance;
    if (style & WS_DISABLED)
        w->flags |= kFlagDisabled;
    if (style & WS_MINIMIZE)
        w->flags |= kFlagIconic;

    TableEntry e;
    e.tid = q->tid;
    e.parent = parent;
    e.owner = owner;
    e.style = w->style;
    e.exStyle = exStyle;
    e.flags = w->flags.load();
    e.className = cls->name;
    // The table hands out the handle and fills in seq. When it fails there is nothing to undo: the
    // window is not registered and the class count not yet raised.
    const HWND hwnd = session->table->add(e, &w->seq);
    if (hwnd == 0) {
        qCWarning(lcWin, "the session's window table is full");
        return 0;
    }
    w->hwnd = hwnd;
    {
        // DefWindowProc finds the window by its handle and answers 0 if it can't, so registering
        // later would make a default WM_NCCREATE fail.
        Process& p = process();
        std::lock_guard lk(p.m);
        p.windows.emplace(hwnd, w);
        ++cls->windows;
    }
    // Filled by position: height comes before width and y before x. The style is the caller's,
    // WS_VISIBLE included.
    CREATESTRUCT cs{param,
                    instance,
                    menu,
                    parentOrOwner,
                    height,
                    width,
                    y,
                    x,
                    static_cast<LONG>(style),
                    windowName,
                    cls->name.c_str(),
                    exStyle};
    // A refusal here skips WM_DESTROY: the window gets WM_NCDESTROY alone and is taken out.
    if (!callProc(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        callProc(w, WM_NCDESTROY, 0, 0);
        finish(w);
        return 0;
    }
    // By now the procedure may have made children, so a refusal goes through the whole of
    // DestroyWindow.
    if (callProc(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return 0;
    }
    if (!IsWindow(hwnd))
        return 0;  // destroyed by its own creation handler
    if (style & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

// Removes a window and its children without a message to their procedures, and from whatever
// thread calls. Owned windows are not touched. Children go before parents.
void dropWindowQuietly(HWND hwnd) {
    auto w = localWindow(hwnd);
    if (!w)
        return;
    std::vector<std::shared_ptr<Window>> all;
    subtree(w, all);
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        (*it)->destroying = true;
        finish(*it);
    }
}

// Updates the window's own flags and the table's copy. Clearing comes first, so a bit named in
// both masks ends up set. The host is not called, which keeps a widget's event from echoing back
// to it.
void setHostState(HWND hwnd, uint32_t set, uint32_t clear) {
    auto w = localWindow(hwnd);
    if (!w)
        return;
    w->flags.fetch_and(~clear);
    w->flags.fetch_or(set);
    if (auto s = existingSession())
        s->table->setFlags(hwnd, set, clear);
}

// Takes a title that came from the widget, so unlike setText it doesn't pass it on to the host. An
// unchanged title ends here.
void setHostTitle(HWND hwnd, const std::string& title) {
    auto w = localWindow(hwnd);
    if (!w || w->text == title)
        return;
    w->text = title;
    if (auto s = existingSession())
        s->table->setTitle(hwnd, title);
}

}  // namespace pelx::win::detail

HWND CreateWindowEx(DWORD dwExStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND hWndParent, uintptr_t hMenu,
                    uint32_t hInstance, void* lpParam) {
    return createWindow(dwExStyle, className, windowName, style, x, y, width, height, hWndParent,
                        hMenu, hInstance, lpParam, nullptr, nullptr);
}

HWND CreateWindow(const char* className, const char* windowName, DWORD style, int x, int y,
                  int width, int height, HWND hWndParent, uintptr_t hMenu, uint32_t hInstance,
                  void* lpParam) {
    return CreateWindowEx(0, className, windowName, style, x, y, width, height, hWndParent, hMenu,
                          hInstance, lpParam);
}

// Works only on the window's own thread. A nested call from one of the handlers finds the mark set
// and returns TRUE without doing anything.
BOOL DestroyWindow(HWND hwnd) {
    auto w = localWindow(hwnd);
    if (!w || !isOwnerThread(*w->queue))
        return FALSE;
    if (w->destroying)
        return TRUE;
    w->destroying = true;
    // Owned windows go first, while their owner still exists; those of other threads are left
    // alone.
    for (auto& owned : ownedBy(hwnd))
        if (isOwnerThread(*owned->queue))
            DestroyWindow(owned->hwnd);
    if (w->flags & kFlagVisible)
        setHostState(hwnd, 0, kFlagVisible);
    std::vector<std::shared_ptr<Window>> all;
    subtree(w, all);
    // Marked before the first message, so a handler that destroys a child of this window doesn't
    // start a second teardown.
    for (auto& x : all)
        x->destroying = true;
    // With a parent A and a child B, WM_DESTROY goes to A, then B; WM_NCDESTROY goes to B, then A.
    for (auto& x : all)
        callProc(x, WM_DESTROY, 0, 0);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        callProc(*it, WM_NCDESTROY, 0, 0);
    // Only after all the messages, so that handlers can still use each handle of the tree.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        finish(*it);
    return TRUE;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    constexpr WPARAM SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030, SC_CLOSE = 0xF060,
                     SC_RESTORE = 0xF120;
    auto w = localWindow(hwnd);
    if (!w)
        return 0;
    switch (message) {
        case WM_NCCREATE: {
            auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
            // This is where the initial title is stored: a procedure that answers WM_NCCREATE
            // without calling the default leaves it empty.
            setText(w, cs ? cs->lpszName : nullptr);
            return TRUE;
        }
        case WM_CLOSE:
            // A hosted window leaves the decision to its widget and is destroyed here only if the
            // close slot could not be run.
            if (w->host && w->host->close())
                return 0;
            DestroyWindow(hwnd);
            return 0;
        case WM_SETTEXT:
            setText(w, reinterpret_cast<const char*>(lParam));
            return TRUE;
        case WM_GETTEXT: {
            auto* buf = reinterpret_cast<char*>(lParam);
            if (!buf || wParam == 0)
                return 0;
            return static_cast<LRESULT>(
                pelx::copyText(w->text, buf, static_cast<size_t>(wParam), pelx::CutAt::Character));
        }
        case WM_GETTEXTLENGTH:
            // Counts bytes, without a terminating null.
            return static_cast<LRESULT>(w->text.size());
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_NCHITTEST:
            return 1;  // client area
        case WM_SYSCOMMAND:
            // The low four bits are ignored: 0xF063 becomes 0xF060 and is handled as SC_CLOSE.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    // Sent rather than handled here, so the window's own procedure sees WM_CLOSE
                    // first and can refuse it.
                    SendMessage(hwnd, WM_CLOSE, 0, 0);
                    break;
                case SC_MINIMIZE:
                    ShowWindow(hwnd, SW_MINIMIZE);
                    break;
                case SC_MAXIMIZE:
                    ShowWindow(hwnd, SW_MAXIMIZE);
                    break;
                case SC_RESTORE:
                    ShowWindow(hwnd, SW_RESTORE);
                    break;
                default:
                    break;
            }
            return 0;
        default:
            return 0;
    }
}
