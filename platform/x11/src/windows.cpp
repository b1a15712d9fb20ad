// clang-format off
#include "impl.h"
// clang-format on
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <thread>

namespace pelx::x11 {

std::vector<XWin> Desktop::clientList() {
    std::vector<XWin> out;
    for (unsigned long w : d_->cardinals(root(), "_NET_CLIENT_LIST", XA_WINDOW))
        out.push_back(static_cast<XWin>(w));
    return out;
}

// Asks the server, so the answer can be outdated as soon as it is returned; later requests on the
// window still need a trap.
bool Desktop::exists(XWin w) {
    if (!w)
        return false;
    ErrorTrap trap(d_->dpy);
    XWindowAttributes attrs;
    const Status ok = XGetWindowAttributes(d_->dpy, w, &attrs);
    return !trap.failed() && ok != 0;
}

std::string Desktop::title(XWin w) {
    std::string t = d_->bytes(w, "_NET_WM_NAME", d_->atom("UTF8_STRING"));
    // Without a UTF-8 name the older property is taken in whatever type it has, and its bytes are
    // returned unconverted.
    if (t.empty())
        t = d_->bytes(w, "WM_NAME", AnyPropertyType);
    return t;
}

pid_t Desktop::processId(XWin w) {
    const auto v = d_->cardinals(w, "_NET_WM_PID", XA_CARDINAL);
    return v.empty() ? 0 : static_cast<pid_t>(v.front());
}

XWin Desktop::transientFor(XWin w) {
    const auto v = d_->cardinals(w, "WM_TRANSIENT_FOR", XA_WINDOW);
    return v.empty() ? 0 : static_cast<XWin>(v.front());
}

std::string Desktop::windowClass(XWin w) {
    // The value is instance, NUL, class, NUL, so the instance xterm with the class XTerm gives
    // XTerm. Without a NUL the whole value is returned.
    const std::string raw = d_->bytes(w, "WM_CLASS", XA_STRING);
    const auto nul = raw.find('\0');
    if (nul == std::string::npos)
        return raw;
    std::string cls = raw.substr(nul + 1);
    if (!cls.empty() && cls.back() == '\0')
        cls.pop_back();
    return cls;
}

bool Desktop::isVisible(XWin w) {
    // The window manager keeps WM_STATE on the windows it manages, with the state as the first
    // item. A window without it is judged by its map state, and IsViewable requires mapped
    // ancestors too.
    const auto state = d_->cardinals(w, "WM_STATE", d_->atom("WM_STATE"));
    if (!state.empty())
        return state.front() == NormalState || state.front() == IconicState;
    ErrorTrap trap(d_->dpy);
    XWindowAttributes attrs;
    const Status ok = XGetWindowAttributes(d_->dpy, w, &attrs);
    return !trap.failed() && ok && attrs.map_state == IsViewable;
}

bool Desktop::isMinimised(XWin w) {
    const auto state = d_->cardinals(w, "WM_STATE", d_->atom("WM_STATE"));
    return !state.empty() && state.front() == IconicState;
}

XWin Desktop::modalChild(XWin w) {
    // Without this check 0 would match a modal window that names no owner, as transientFor()
    // returns 0 for it.
    if (!w)
        return 0;
    const Atom modal = d_->atom("_NET_WM_STATE_MODAL");
    for (XWin c : clientList()) {
        if (c == w || transientFor(c) != w)
            continue;
        for (unsigned long s : d_->cardinals(c, "_NET_WM_STATE", XA_ATOM))
            if (s == modal)
                return c;
    }
    return 0;
}

bool Desktop::isDisabled(XWin w) {
    return modalChild(w) != 0;
}

QRect Desktop::frameRect(XWin w) {
    ErrorTrap trap(d_->dpy);
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(d_->dpy, w, &attrs) || trap.failed())
        return {};
    int x = 0, y = 0;
    Window child = 0;
    // attrs.x and attrs.y are relative to the parent, often the window manager's frame, so the
    // window's own origin is translated: 4,24 in a frame at 100,100 gives 104,124. The size is
    // that of the window without its border.
    XTranslateCoordinates(d_->dpy, w, root(), 0, 0, &x, &y, &child);
    if (trap.failed())
        return {};
    return QRect(x, y, attrs.width, attrs.height);
}

std::vector<XWin> Desktop::children(XWin w) {
    std::vector<XWin> out;
    ErrorTrap trap(d_->dpy);
    Window rootRet = 0, parent = 0;
    Window* kids = nullptr;
    unsigned int n = 0;
    if (XQueryTree(d_->dpy, w, &rootRet, &parent, &kids, &n) && kids) {
        for (unsigned int i = 0; i < n; ++i)
            out.push_back(static_cast<XWin>(kids[i]));
    }
    if (kids)
        XFree(kids);
    trap.failed();
    return out;
}

// Puts a child straight before its own descendants and leaves out w itself. A window that vanishes
// during the walk just adds no children.
std::vector<XWin> Desktop::descendants(XWin w) {
    std::vector<XWin> out;
    for (XWin c : children(w)) {
        out.push_back(c);
        const auto below = descendants(c);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

bool Desktop::acceptsDrops(XWin w) {
    return !d_->cardinals(w, "XdndAware", XA_ATOM).empty();
}

QImage Desktop::icon(XWin w, int size) {
    const auto data = d_->cardinals(w, "_NET_WM_ICON", XA_CARDINAL);
    // Width, height, then width * height ARGB items; several images.
    size_t best = data.size(), at = 0;
    unsigned long bestW = 0;
    while (at + 2 <= data.size()) {
        const unsigned long iw = data[at], ih = data[at + 1];
        // The limits keep iw * ih at 16777216 at most, so the length check cannot overflow. A bad
        // header ends the walk, and an image chosen before it is still used.
        if (iw == 0 || ih == 0 || iw > 4096 || ih > 4096 || at + 2 + iw * ih > data.size())
            break;
        // best equal to data.size() means that none is chosen yet. While the best is too narrow a
        // wider image wins; after that the narrowest one that is wide enough does. For size 32 and
        // widths 16, 48 and 32 the choice goes 16, 48, 32.
        const bool better =
            best == data.size() ||
            (bestW < unsigned(size) ? iw > bestW : (iw >= unsigned(size) && iw < bestW));
        if (better) {
            best = at;
            bestW = iw;
        }
        at += 2 + iw * ih;
    }
    if (best == data.size())
        return {};
    const int iw = int(data[best]), ih = int(data[best + 1]);
    QImage img(iw, ih, QImage::Format_ARGB32);
    for (int y = 0; y < ih; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = 0; x < iw; ++x)
            line[x] = static_cast<uint32_t>(data[best + 2 + size_t(y) * iw + x]);
    }
    if (iw != size)
        img = img.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return img;
}

XWin Desktop::activeWindow() {
    const auto v = d_->cardinals(root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return v.empty() ? 0 : static_cast<XWin>(v.front());
}

bool Desktop::activate(XWin w, std::chrono::milliseconds timeout) {
    if (!exists(w))
        return false;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = d_->atom("_NET_ACTIVE_WINDOW");
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 2;  // from a pager: honoured at once
    ev.xclient.data.l[1] = CurrentTime;
    ErrorTrap trap(d_->dpy);
    // Goes to the root window with the masks by which the window manager listens there; the
    // event's window field names the window meant.
    const Status sent =
        XSendEvent(d_->dpy, root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    if (trap.failed() || !sent)
        return false;
    // A sent event is only a request, so _NET_ACTIVE_WINDOW is polled until it names w. The look
    // comes before the deadline test, so a zero timeout still gets one.
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (activeWindow() == w)
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace pelx::x11
