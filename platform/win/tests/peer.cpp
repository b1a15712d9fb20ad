// Helper program of the cross-process tests: one window that answers the
// messages of peerprotocol.h. Arguments: parent-window class title [qt|get].

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>
#include <thread>
#include <vector>

#include "peerprotocol.h"
#include "pelx/win/winapi.h"

using namespace pelx::win::testing;

namespace {

HWND g_parent = 0;
// Filled by kPeerSeq and read by kPeerReport, with one count for each sending window.
std::map<HWND, long> g_next;  // sender -> next expected number, -1 once out of order
long g_goAnswered = 0;
std::vector<int> g_hoard;  // descriptors taken by kPeerUseAllFds

// The window's procedure runs on the peer's one thread, so the globals need no lock. It can be
// entered again while one of its own SendMessage calls waits for an answer.
LRESULT peerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kPeerFlood:
            // A failed post is retried with the same i, so no number is skipped or swapped.
            // Between tries the peer handles one message of its own, which lets two sides that
            // flood each other both drain.
            for (long i = 0; i < lParam; ++i)
                while (!PostMessage(static_cast<HWND>(wParam), kPeerSeq, static_cast<WPARAM>(i),
                                    static_cast<LPARAM>(hwnd))) {
                    // A full queue on the other side: let it drain.
                    MSG m;
                    if (PeekMessage(&m, 0, 0, 0, PM_REMOVE))
                        DispatchMessage(&m);
                }
            return 0;
        case kPeerSeq: {
            // A new sender's entry starts at 0, the first number expected. The numbers 0, 1, 3
            // take it to 1, 2 and then -1, where it stays.
            long& next = g_next[static_cast<HWND>(lParam)];
            if (next >= 0)
                next = (static_cast<long>(wParam) == next) ? next + 1 : -1;
            return 0;
        }
        case kPeerReport: {
            // Looks up with find, so that asking about an unknown sender adds no entry. Such a
            // sender reports 0.
            auto it = g_next.find(static_cast<HWND>(wParam));
            return it == g_next.end() ? 0 : it->second;
        }
        case kPeerPingBack:
            // The asking window must answer this nested send while its own send still waits. With
            // lParam 21 and a window that doubles, the result is 42 + 1 = 43.
            return SendMessage(static_cast<HWND>(wParam), kPeerPing, 0, lParam) + 1;
        case kPeerPing:
            return lParam * 2;
        case kPeerGo:
            if (SendMessage(static_cast<HWND>(wParam), kPeerPing, 0, lParam) == lParam * 2)
                ++g_goAnswered;
            return 0;
        case kPeerGoCount:
            return g_goAnswered;
        case kPeerSleep:
            // Blocks the whole thread, so the peer handles no other message in the meantime.
            std::this_thread::sleep_for(std::chrono::milliseconds(wParam));
            return 1;
        case kPeerUseAllFds: {
            rlimit lim{};
            ::getrlimit(RLIMIT_NOFILE, &lim);
            // Only the soft limit drops, to 64, which ends the loop below quickly: open fails once
            // no descriptor number under 64 is free. Those already open make the count smaller
            // than 64.
            lim.rlim_cur = 64;
            ::setrlimit(RLIMIT_NOFILE, &lim);
            for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
                g_hoard.push_back(fd);
            return static_cast<LRESULT>(g_hoard.size());
        }
        case kPeerFreeFds:
            for (int fd : g_hoard)
                ::close(fd);
            // Emptied so that a second request cannot close numbers that have since been given to
            // other files.
            g_hoard.clear();
            return 1;
        // SIGKILL cannot be caught, so no cleanup runs and the sender never gets a return value
        // from this call.
        case kPeerDie:
            ::raise(SIGKILL);
            return 0;
        case WM_COPYDATA: {
            auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            // The bytes are copied first, so the nested send works from the peer's own buffer. A
            // block 1, 2, 3 with dwData 7 goes back with dwData 8, and the answer is 6.
            std::vector<unsigned char> copy(
                static_cast<const unsigned char*>(cds->lpData),
                static_cast<const unsigned char*>(cds->lpData) + cds->cbData);
            COPYDATASTRUCT back{cds->dwData + 1, cds->cbData, copy.data()};
            SendMessage(static_cast<HWND>(wParam), WM_COPYDATA, static_cast<WPARAM>(hwnd),
                        reinterpret_cast<LPARAM>(&back));
            return std::accumulate(copy.begin(), copy.end(), LRESULT{0});
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    // Each step of the start that fails has its own exit code, from 2 to 5.
    if (argc < 4)
        return 2;
    g_parent = static_cast<HWND>(std::strtoul(argv[1], nullptr, 10));
    const bool qtLoop = argc > 4 && std::strcmp(argv[4], "qt") == 0;
    QCoreApplication app(argc, argv);
    WNDCLASS wc{};
    wc.lpfnWndProc = peerProc;
    wc.lpszClassName = argv[2];
    if (!RegisterClass(&wc))
        return 3;
    HWND hwnd = CreateWindow(argv[2], argv[3], WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
    if (!hwnd)
        return 4;
    // Posted only once the window exists, so the parent can use the handle as soon as it arrives.
    if (!PostMessage(g_parent, kPeerReady, hwnd, 0))
        return 5;
    // In this mode Qt's event loop has to deliver the window's messages; otherwise the classic
    // loop below does.
    if (qtLoop)
        return app.exec();
    MSG m;
    // GetMessage gives 0 for WM_QUIT and -1 for an error, and both end the loop.
    while (GetMessage(&m, 0, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    return static_cast<int>(m.wParam);
}
