// Helper program of the modal-dialog test: on kPeerGo it sends kOpenModal to
// the test's window (and waits, answering what is sent meanwhile), then
// posts the answer back. Arguments: test-window class.

#include <QCoreApplication>
#include <cstdlib>

#include "peerprotocol.h"
#include "pelx/win/winapi.h"

using namespace afxtest;

namespace {
LRESULT peerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kPeerGo: {
            const HWND target = static_cast<HWND>(wParam);
            const LRESULT r = SendMessage(target, kOpenModal, 0, 0);
            PostMessage(target, kPeerResult, static_cast<WPARAM>(r), 0);
            return 0;
        }
        case kPeerPing:
            return lParam * 2;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    QCoreApplication app(argc, argv);
    const HWND parent = static_cast<HWND>(std::strtoul(argv[1], nullptr, 10));
    WNDCLASS wc{};
    wc.lpfnWndProc = peerProc;
    wc.lpszClassName = argv[2];
    if (!RegisterClass(&wc))
        return 3;
    const HWND hwnd = CreateWindow(argv[2], "peer", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
    if (!hwnd || !PostMessage(parent, kPeerReady, hwnd, 0))
        return 4;
    MSG m;
    while (GetMessage(&m, 0, 0, 0) > 0)
        DispatchMessage(&m);
    return 0;
}
