/*
 * Docks a window at a screen edge on X11 by setting the window manager's properties through Qt's
 * own xcb connection. Without that connection the setters do nothing and canDock answers false, so
 * the prompt floats. Rectangles come in as Qt's logical coordinates and are scaled to device
 * pixels just before they are written.
 */
#include "desktopbar.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "logging.h"

namespace pelx::autoprompt {

namespace {

xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The 0 lets the server create an atom it does not know, so NONE comes back only when the request
// fails. The reply is allocated by xcb and must be freed by the caller.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    xcb_atom_t a = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    free(reply);
    return a;
}

}  // namespace

bool canDock() {
    if (connection())
        return true;
    // Static, so the warning appears once per process however often docking is tried.
    static bool told = false;
    if (!told && QGuiApplication::platformName().startsWith("wayland")) {
        told = true;
        qCWarning(lcPrompt) << "this is a Wayland session, where a window cannot reserve a "
                               "screen edge: the prompt floats";
    }
    return false;
}

void setDockWindowType(QWidget* window, bool dock) {
    xcb_connection_t* c = connection();
    if (!c)
        return;
    // winId creates the native window if there is none yet, so the property has something to be
    // set on.
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t type = atom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t value =
        atom(c, dock ? "_NET_WM_WINDOW_TYPE_DOCK" : "_NET_WM_WINDOW_TYPE_NORMAL");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, type, XCB_ATOM_ATOM, 32, 1, &value);
    xcb_flush(c);
}

// Reserves the strip at the given edge so that maximized windows keep off it. Floating deletes
// both properties, which gives the space back.
void setStrut(QWidget* window, Edge edge, QRect strip) {
    xcb_connection_t* c = connection();
    if (!c)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t partial = atom(c, "_NET_WM_STRUT_PARTIAL");
    const xcb_atom_t plain = atom(c, "_NET_WM_STRUT");
    if (edge == kEdgeFloat) {
        xcb_delete_property(c, id, partial);
        xcb_delete_property(c, id, plain);
        xcb_flush(c);
        return;
    }
    // Struts are in device pixels of the whole X screen.
    const qreal dpr = window->devicePixelRatioF();
    QScreen* screen = window->screen();
    const QRect whole = screen ? screen->virtualGeometry() : strip;
    auto px = [dpr](int v) { return static_cast<uint32_t>(qRound(v * dpr)); };
    std::array<uint32_t, 12> s{};  // left right top bottom, then start/end pairs
    switch (edge) {
        case kEdgeLeft:
            // The depth counts from the edge of the whole desktop, not of one screen: a strip 80
            // wide at the left edge with a ratio of 2 reserves 160.
            s[0] = px(strip.left() + strip.width() - whole.left());
            s[4] = px(strip.top());
            // The range's end is inclusive, hence the 1 taken off: a height of 1080 from 0 at
            // ratio 2 gives 0 to 2159.
            s[5] = px(strip.top() + strip.height()) - 1;
            break;
        case kEdgeRight:
            s[1] = px(whole.left() + whole.width() - strip.left());
            s[6] = px(strip.top());
            s[7] = px(strip.top() + strip.height()) - 1;
            break;
        case kEdgeTop:
            s[2] = px(strip.top() + strip.height() - whole.top());
            s[8] = px(strip.left());
            s[9] = px(strip.left() + strip.width()) - 1;
            break;
        case kEdgeBottom:
            s[3] = px(whole.top() + whole.height() - strip.top());
            s[10] = px(strip.left());
            s[11] = px(strip.left() + strip.width()) - 1;
            break;
        default:
            break;
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, partial, XCB_ATOM_CARDINAL, 32, 12, s.data());
    // The older property takes just the first four values, for window managers that do not read
    // the partial one.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, plain, XCB_ATOM_CARDINAL, 32, 4, s.data());
    xcb_flush(c);
}

QRect workArea(QWidget* window) {
    QScreen* screen =
        window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

}  // namespace pelx::autoprompt
