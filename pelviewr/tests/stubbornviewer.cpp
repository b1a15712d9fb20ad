// A viewer window that never closes (its user keeps a document): for the
// test of "-z" with a viewer that refuses. Ends by itself after 20 seconds.

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "pelx/win/winapi.h"

namespace {
LRESULT proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_CLOSE) {
        std::puts("refused");
        std::fflush(stdout);
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = "MyMVViewerClass";
    RegisterClass(&wc);
    const HWND h = CreateWindow("MyMVViewerClass", "Stubborn", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
    std::printf("ready %u\n", static_cast<unsigned>(h));
    std::fflush(stdout);
    QTimer::singleShot(20000, &app, &QCoreApplication::quit);
    return app.exec();
}
