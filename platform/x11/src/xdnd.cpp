// The drag source's half of the XDND protocol (version 5) for one drop of a
// URI list: enter, position, status, drop, the data on request, finished.

// clang-format off
#include "impl.h"
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace pelx::x11 {
namespace {

constexpr long kXdndVersion = 5;

// An empty event mask sends the message to the client that created the window. The trap syncs, so
// a window already gone gives false here instead of a wait for an answer.
bool sendClient(Display* dpy, Window to, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = to;
    ev.xclient.message_type = type;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = l0;
    ev.xclient.data.l[1] = l1;
    ev.xclient.data.l[2] = l2;
    ev.xclient.data.l[3] = l3;
    ev.xclient.data.l[4] = l4;
    ErrorTrap trap(dpy);
    const Status ok = XSendEvent(dpy, to, False, NoEventMask, &ev);
    return ok != 0 && !trap.failed();
}

}  // namespace

// Runs one whole drop in a single call: it takes the selection, sends enter and position, waits
// for a status, sends the drop and serves the data until the target reports the end. Events are
// handled in this one loop, so the call blocks until then or until the time is up.
Desktop::DropResult Desktop::dropUri(XWin target, const std::string& uri, QPoint rootPoint,
                                     std::chrono::milliseconds timeout,
                                     const std::function<void()>& pump) {
    Display* dpy = d_->dpy;
    if (!exists(target))
        return DropResult::Failed;
    // The window that speaks the protocol for the target (XdndProxy).
    Window receiver = target;
    if (const auto proxy = d_->cardinals(target, "XdndProxy", XA_WINDOW); !proxy.empty())
        receiver = proxy.front();

    // Never mapped; it owns the selection and is the address to which the target sends its
    // answers.
    const Window source = XCreateSimpleWindow(dpy, root(), -10, -10, 1, 1, 0, 0, 0);
    struct Destroy {
        Display* dpy;
        Window w;
        ~Destroy() {
            // Runs on every return from here on. It also gives up the selection, as the server
            // clears the owner when its window goes.
            XDestroyWindow(dpy, w);
            XFlush(dpy);
        }
    } destroy{dpy, source};
    const Atom selection = d_->atom("XdndSelection");
    const Atom uriList = d_->atom("text/uri-list");
    const Atom copy = d_->atom("XdndActionCopy");
    XSetSelectionOwner(dpy, selection, source, CurrentTime);
    // Taking a selection gives no answer, so ownership is confirmed by asking; another owner would
    // not serve this data.
    if (XGetSelectionOwner(dpy, selection) != source)
        return DropResult::Failed;

    const std::string data = uri + "\r\n";
    // The version goes into the top byte, 5 becoming 0x05000000, and bit 0 stays clear because the
    // one type fits in the message. The position packs x above y: 100,50 becomes 0x00640032.
    if (!sendClient(dpy, receiver, d_->atom("XdndEnter"), long(source), kXdndVersion << 24,
                    long(uriList), 0, 0) ||
        !sendClient(dpy, receiver, d_->atom("XdndPosition"), long(source), 0,
                    (long(rootPoint.x()) << 16) | (rootPoint.y() & 0xFFFF), CurrentTime,
                    long(copy)))
        return DropResult::Failed;

    // A target may send several statuses; the stage lets only the first be answered, so the drop
    // is sent once.
    enum class Stage { Position, Dropped } stage = Stage::Position;
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        while (XPending(dpy) > 0) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == SelectionRequest && ev.xselectionrequest.selection == selection) {
                const XSelectionRequestEvent& rq = ev.xselectionrequest;
                XEvent reply{};
                reply.xselection.type = SelectionNotify;
                reply.xselection.requestor = rq.requestor;
                reply.xselection.selection = rq.selection;
                reply.xselection.target = rq.target;
                reply.xselection.time = rq.time;
                // None tells the requestor that the conversion failed, and it stays so for a
                // target other than the two below.
                reply.xselection.property = None;
                // Old requestors may name no property; by convention the target atom then serves
                // as one.
                const Atom property = rq.property != None ? rq.property : rq.target;
                ErrorTrap trap(dpy);
                if (rq.target == uriList) {
                    XChangeProperty(dpy, rq.requestor, property, uriList, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(data.data()),
                                    int(data.size()));
                    reply.xselection.property = property;
                } else if (rq.target == d_->atom("TARGETS")) {
                    const Atom targets[] = {uriList, d_->atom("TARGETS")};
                    XChangeProperty(dpy, rq.requestor, property, XA_ATOM, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(targets), 2);
                    reply.xselection.property = property;
                }
                XSendEvent(dpy, rq.requestor, False, NoEventMask, &reply);
                trap.failed();
            } else if (ev.type == ClientMessage && ev.xclient.window == source) {
                const Atom type = ev.xclient.message_type;
                if (type == d_->atom("XdndStatus") && stage == Stage::Position) {
                    if ((ev.xclient.data.l[1] & 1) == 0) {
                        sendClient(dpy, receiver, d_->atom("XdndLeave"), long(source), 0, 0, 0, 0);
                        return DropResult::Refused;
                    }
                    if (!sendClient(dpy, receiver, d_->atom("XdndDrop"), long(source), 0,
                                    CurrentTime, 0, 0))
                        return DropResult::Failed;
                    // The loop goes on, since the target may fetch the data only now; XdndFinished
                    // ends it.
                    stage = Stage::Dropped;
                } else if (type == d_->atom("XdndFinished")) {
                    // Version 5 says in bit 0 whether the target took the data.
                    return (ev.xclient.data.l[1] & 1) ? DropResult::Finished : DropResult::Refused;
                }
            }
        }
        if (!exists(target))
            return DropResult::Failed;
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) {
            // Leave cancels a drag that was not dropped; after XdndDrop there is none left to
            // cancel.
            if (stage == Stage::Position)
                sendClient(dpy, receiver, d_->atom("XdndLeave"), long(source), 0, 0, 0, 0);
            return DropResult::NoAnswer;
        }
        if (pump)
            pump();
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        // Waits 20 ms at most, so that pump and the deadline get their turn, and so do events Xlib
        // has already read from the socket, which poll() does not see.
        poll(&p, 1, 20);
    }
}

}  // namespace pelx::x11
