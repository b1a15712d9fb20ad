// clang-format off
#include "impl.h"
// clang-format on
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdlib>

namespace pelx::x11 {
namespace {

// Shared by the whole process, since Xlib has one error handler for all connections. It only
// grows, so a trap compares it with its own starting value and traps can be nested.
std::atomic<int> errorCount{0};

// Xlib ignores the returned value and carries on, whereas its default handler would end the
// process.
int countError(Display*, XErrorEvent*) {
    ++errorCount;
    return 0;
}

}  // namespace

ErrorTrap::ErrorTrap(Display* dpy) : dpy_(dpy), before_(errorCount.load()) {}
ErrorTrap::~ErrorTrap() = default;
// Xlib buffers requests and their errors arrive later, so the sync has to come before the
// comparison. An error seen by an inner trap counts for the outer one as well.
bool ErrorTrap::failed() {
    XSync(dpy_, False);
    return errorCount.load() != before_;
}

Desktop::Impl::~Impl() {
    if (dpy)
        XCloseDisplay(dpy);
}

Atom Desktop::Impl::atom(const char* name) {
    auto it = atoms.find(name);
    if (it != atoms.end())
        return it->second;
    // False creates an atom that does not exist yet, so the cached value serves for properties and
    // messages alike.
    const Atom a = XInternAtom(dpy, name, False);
    atoms.emplace(name, a);
    return a;
}

std::vector<unsigned long> Desktop::Impl::cardinals(XWin w, const char* property, Atom type) {
    std::vector<unsigned long> out;
    if (!w)
        return out;
    ErrorTrap trap(dpy);
    long offset = 0;
    for (;;) {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, w, atom(property), offset, 65536, False, type, &actual, &format,
                               &count, &after, &data) != Success) {
            break;
        }
        if (actual == None || format != 32) {
            if (data)
                XFree(data);
            break;
        }
        // Xlib hands out format 32 items as longs, even where a long has 64 bits, so reading them
        // as uint32_t would go wrong.
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        out.insert(out.end(), items, items + count);
        XFree(data);
        if (after == 0)
            break;
        offset += static_cast<long>(count);
    }
    trap.failed();
    return out;
}

// Asks for 4096 units of 32 bits, so a longer value is cut after 16384 bytes.
std::string Desktop::Impl::bytes(XWin w, const char* property, Atom type) {
    std::string out;
    if (!w)
        return out;
    ErrorTrap trap(dpy);
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, atom(property), 0, 4096, False, type, &actual, &format, &count,
                           &after, &data) == Success &&
        actual != None && format == 8 && data) {
        out.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data)
        XFree(data);
    trap.failed();
    return out;
}

std::unique_ptr<Desktop> Desktop::open() {
    // Runs once in the process and before the connection is opened, so the requests of a Desktop
    // are not made under the default handler.
    static const bool handlerSet = [] {
        XSetErrorHandler(countError);
        return true;
    }();
    (void)handlerSet;
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return nullptr;
    Display* dpy = XOpenDisplay(name);
    if (!dpy)
        return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->dpy = dpy;
    return std::unique_ptr<Desktop>(new Desktop(std::move(impl)));
}

Desktop::Desktop(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}
Desktop::~Desktop() = default;

int Desktop::fd() const {
    return ConnectionNumber(d_->dpy);
}

XWin Desktop::root() const {
    return static_cast<XWin>(DefaultRootWindow(d_->dpy));
}

void Desktop::watchClientList() {
    if (d_->watching)
        return;
    XSelectInput(d_->dpy, root(), PropertyChangeMask);
    XFlush(d_->dpy);
    d_->watching = true;
}

// Needs watchClientList() first. It empties the event queue, dropping other events, and several
// changes give a single true.
bool Desktop::clientListChanged() {
    bool changed = false;
    const Atom list = d_->atom("_NET_CLIENT_LIST");
    while (XPending(d_->dpy) > 0) {
        XEvent ev;
        XNextEvent(d_->dpy, &ev);
        if (ev.type == PropertyNotify && ev.xproperty.atom == list)
            changed = true;
    }
    return changed;
}

}  // namespace pelx::x11
