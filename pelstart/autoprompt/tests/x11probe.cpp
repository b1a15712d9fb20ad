// Runs the auto-prompt on a real X server for the docking tests and the
// screenshots: creates a desktop background and the prompt (shown on
// demand), then carries out its arguments in order and prints what it saw.
//   dock:top|bottom|left|right  float:X,Y  hover:N  drag:X1,Y1,X2,Y2  wait  workarea
//   geometry  maskcheck  shot:PATH   (section:NAME first: another skin section)

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QRadialGradient>
#include <QScreen>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "autoprompt.h"
#include "pelvdi03.h"
#include "promptmessages.h"
#include "promptwindow.h"

using namespace pelx::autoprompt;

namespace {

// Shows the prompt over a painted desktop and carries out the command-line steps one after
// another, printing results for a caller to parse. Raw xcb calls on Qt's own connection do what Qt
// does not offer here: marking the desktop window's type and reading the work area. The prompt
// lives in this process, so after a step that moves or docks it the event loop runs for a while
// before anything is measured. Printed work areas are in device pixels, while window geometry is
// in Qt's scaled units.
xcb_connection_t* connection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t atom(const char* name) {
    // The 0 asks the server to create the name if it is not known yet, so an atom comes back even
    // before the window manager has used it.
    auto* reply = xcb_intern_atom_reply(
        connection(), xcb_intern_atom(connection(), 0, static_cast<uint16_t>(strlen(name)), name),
        nullptr);
    xcb_atom_t a = reply ? reply->atom : 0;
    // xcb hands over replies allocated with malloc, so the caller frees them; a null reply is
    // harmless here.
    free(reply);
    return a;
}

// The colours vary across the whole surface and depend only on the size, so painting again gives
// the same picture. maskCheck relies on that when it compares the screen with a fresh rendering.
class Desktop : public QWidget {
public:
    Desktop() : QWidget(nullptr, Qt::FramelessWindowHint) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, QColor(0x1f, 0x6f, 0x8b));
        g.setColorAt(1, QColor(0x6a, 0x9f, 0x5a));
        p.fillRect(rect(), g);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 5; ++i) {
            // The five glows move right from 0.15 to 0.87 of the width, while their heights repeat
            // 0.3, 0.4, 0.5.
            QRadialGradient r(
                QPointF(width() * (0.15 + 0.18 * i), height() * (0.3 + 0.1 * (i % 3))),
                width() * 0.18);
            r.setColorAt(0, QColor(255, 255, 255, 40));
            r.setColorAt(1, QColor(255, 255, 255, 0));
            p.fillRect(rect(), r);
        }
    }
};

// Waits while still handling events. A plain sleep would keep the prompt from repainting and from
// answering the window manager.
void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void printWorkArea() {
    // The property holds four 32-bit numbers per virtual desktop; asking for 4 units reads those
    // of the first.
    auto cookie = xcb_get_property(connection(), 0,
                                   xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root,
                                   atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL, 0, 4);
    auto* reply = xcb_get_property_reply(connection(), cookie, nullptr);
    // Four numbers take 16 bytes. A shorter or missing value prints "none", so each step still
    // yields one line.
    if (reply && xcb_get_property_value_length(reply) >= 16) {
        auto* v = static_cast<uint32_t*>(xcb_get_property_value(reply));
        std::printf("workarea %u %u %u %u\n", v[0], v[1], v[2], v[3]);
    } else {
        std::printf("workarea none\n");
    }
    free(reply);
}

QImage grabScreen() {
    // Window 0 stands for the whole screen, so other windows are in the picture as they really
    // appear.
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// Points just outside the outline's rounded corners show the desktop, points
// just inside show the skin.
void maskCheck(PromptWindow* p, Desktop* desktop) {
    const QImage screen = grabScreen();
    // Renders the desktop widget by itself, without the prompt in front, as the reference for what
    // should shine through.
    const QImage bg = desktop->grab().toImage();
    const qreal dpr = p->devicePixelRatioF();
    const QRegion outline = p->skinOutline();
    int bad = 0, checked = 0;
    const QRect b = outline.boundingRect();
    // The four corners of the bounding box should fall outside the rounded outline; the other
    // points lie slightly inward, at the centre and below the middle of the top edge. The outline
    // itself decides which answer is expected.
    for (QPoint local : {b.topLeft(), b.topRight(), b.bottomLeft(), b.bottomRight(),
                         QPoint(b.left() + 2, b.top() + 2), QPoint(b.right() - 2, b.bottom() - 2),
                         b.center(), QPoint(b.center().x(), b.top() + 3)}) {
        const QPoint global = p->mapToGlobal(local);
        // The images are in device pixels, the window in scaled units: at ratio 2 the point
        // 300,250 is looked up at 600,500.
        const QPoint dev(qRound(global.x() * dpr), qRound(global.y() * dpr));
        const bool inside = outline.contains(local);
        const bool showsDesktop = screen.pixel(dev) == bg.pixel(dev);
        ++checked;
        // Inside must not show the desktop and outside must, so equal values mean an error either
        // way.
        if (inside == showsDesktop) {
            ++bad;
            std::printf("mask mismatch at %d,%d inside=%d\n", local.x(), local.y(), inside);
        }
    }
    std::printf("mask %s %d\n", bad ? "bad" : "ok", checked);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Desktop desktop;
    desktop.setGeometry(QGuiApplication::primaryScreen()->geometry());
    // Asking for the id creates the native window before it is shown. The type has to be set by
    // then, because window managers read it when the window is mapped.
    desktop.winId();
    const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE");
    const xcb_atom_t value = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    xcb_change_property(connection(), XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(desktop.winId()), type, XCB_ATOM_ATOM, 32, 1,
                        &value);
    desktop.show();
    settle(300);

    HVDICLIENT c = vdiRegisterClient("PROBE", 0);
    char ini[520] = {};
    vdiGetProdIniFileName(c, ini, sizeof ini);
    vdiUnregisterClient(c);
    // "section:NAME" first picks another skin section.
    std::string section = "AutoPrompt";
    int first = 1;
    if (argc > 1 && std::strncmp(argv[1], "section:", 8) == 0) {
        // 8 is the length of "section:"; the steps then begin one argument later.
        section = argv[1] + 8;
        first = 2;
    }
    // On demand, so the prompt shows without paper in a feeder.
    const HWND h = createAutoPrompt(0, 0, ini, section.c_str(), true, nullptr);
    PromptWindow* p = promptWindowOf(h);
    if (!p) {
        std::printf("no prompt\n");
        // The exit code lets the calling test tell a missing prompt from a step that printed
        // nothing.
        return 1;
    }
    settle(500);
    for (int i = first; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("dock:", 0) == 0) {
            const std::string e = a.substr(5);
            // Any name other than top, bottom or left docks at the right.
            p->place(e == "top"      ? kEdgeTop
                     : e == "bottom" ? kEdgeBottom
                     : e == "left"   ? kEdgeLeft
                                     : kEdgeRight);
            settle(600);
        } else if (a.rfind("float:", 0) == 0) {
            int x = 0, y = 0;
            std::sscanf(a.c_str() + 6, "%d,%d", &x, &y);
            // The position is set before the prompt is told to float, so that it floats at X,Y.
            p->move(x, y);
            p->place(kEdgeFloat);
            settle(600);
        } else if (a.rfind("hover:", 0) == 0) {
            const auto regions = p->hotSpotRegions();
            const std::size_t n = std::stoul(a.substr(6));
            // The real pointer is moved, so the prompt receives its events from the X server. An
            // index out of range moves nothing, and the current highlight is printed all the same.
            if (n < regions.size())
                QCursor::setPos(p->mapToGlobal(regions[n].boundingRect().center()));
            settle(400);
            std::printf("highlight %d\n", p->highlight());
        } else if (a.rfind("drag:", 0) == 0) {
            // With the real pointer, in screen coordinates of the prompt's scale.
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            std::sscanf(a.c_str() + 5, "%d,%d,%d,%d", &x1, &y1, &x2, &y2);
            const qreal d = p->devicePixelRatioF();
            // xdotool works in device pixels: at ratio 2 the 700 of a step becomes 1400.
            auto px = [d](int v) { return QString::number(qRound(v * d)); };
            QProcess xdotool;
            // Press, move halfway, move to the end, release. The stop halfway gives the prompt a
            // motion to follow, and the pauses let it handle one event before the next arrives.
            xdotool.start("xdotool", {"mousemove",
                                      px(x1),
                                      px(y1),
                                      "sleep",
                                      "0.2",
                                      "mousedown",
                                      "1",
                                      "sleep",
                                      "0.2",
                                      "mousemove",
                                      px((x1 + x2) / 2),
                                      px((y1 + y2) / 2),
                                      "sleep",
                                      "0.2",
                                      "mousemove",
                                      px(x2),
                                      px(y2),
                                      "sleep",
                                      "0.2",
                                      "mouseup",
                                      "1"});
            // The dragged window belongs to this process, so events must be handled while xdotool
            // runs. Simply waiting for it to end would leave the prompt frozen until after the
            // button was released.
            while (xdotool.state() != QProcess::NotRunning) {
                QApplication::processEvents(QEventLoop::AllEvents, 20);
                xdotool.waitForFinished(10);
            }
            settle(700);
        } else if (a == "wait") {
            settle(500);
        } else if (a == "workarea") {
            printWorkArea();
        } else if (a == "geometry") {
            std::printf("geometry %d %d %d %d dpr %.1f edge %d\n", p->x(), p->y(), p->width(),
                        p->height(), p->devicePixelRatioF(), static_cast<int>(p->edge()));
        } else if (a == "maskcheck") {
            maskCheck(p, &desktop);
        } else if (a.rfind("shot:", 0) == 0) {
            grabScreen().save(QString::fromStdString(a.substr(5)));
        }
        // Output to a pipe is buffered in blocks; flushing after each step keeps the lines in case
        // a later step ends the program.
        std::fflush(stdout);
    }
    // Destroys the prompt while the application still exists and gives the event loop time to
    // finish the removal.
    SendMessage(h, APM_DESTROY, 0, 0);
    settle(100);
    return 0;
}
