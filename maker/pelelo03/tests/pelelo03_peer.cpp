// A second process for the shared-object tests. One command a line on
// standard input, one answer line:
//   reg NAME DEVICE        handle H | fail
//   get H                  value V | error E
//   set H V                ok | error E
//   refs H                 refs N
//   unreg H                ok | error E
//   trap H MESSAGE         ok | error E     (on this peer's own window)
//   wait N                 N lines "notice WPARAM LPARAM", pumping until they came
//   leave-on-shutdown H    traps H and, once it becomes 1, unregisters and
//                          exits, as a program trapping "ShutdownRequest" does
//   quit

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "pelelo03.h"
#include "pelx/win/pump.h"
#include "pelx/win/winapi.h"

namespace {

constexpr UINT kShutdownEvent = 0x407;
std::vector<std::pair<WPARAM, LPARAM>> gNotices;
HOBJECT gShutdownObject = 0;

LRESULT peerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kShutdownEvent && gShutdownObject) {
        if (lParam == 1) {
            ObjUnregisterObject(gShutdownObject);
            std::printf("left\n");
            std::fflush(stdout);
            std::_Exit(0);
        }
        return 0;
    }
    if (message >= 0x400) {
        gNotices.emplace_back(wParam, lParam);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    WNDCLASS wc{};
    wc.lpfnWndProc = peerProc;
    wc.lpszClassName = "ObjPeerWindow";
    RegisterClass(&wc);
    const HWND window = CreateWindowEx(0, "ObjPeerWindow", "", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        HOBJECT h = 0;
        if (cmd == "reg") {
            std::string name;
            DWORD device = 0;
            in >> name >> device;
            h = ObjRegisterObject(name.c_str(), device);
            std::printf(h ? "handle %u\n" : "fail\n", h);
        } else if (cmd == "get") {
            in >> h;
            LONG v = 0;
            WORD type = 0;
            LONG rc = ObjGetValue(h, &type, &v, sizeof v);
            if (rc >= 0)
                std::printf("value %d\n", v);
            else
                std::printf("error %d\n", rc);
        } else if (cmd == "set") {
            LONG v = 0;
            in >> h >> v;
            LONG rc = ObjSetValueInt(h, v, window);
            if (rc >= 0)
                std::printf("ok\n");
            else
                std::printf("error %d\n", rc);
        } else if (cmd == "refs") {
            in >> h;
            std::printf("refs %d\n", ObjGetRefs(h));
        } else if (cmd == "unreg") {
            in >> h;
            LONG rc = ObjUnregisterObject(h);
            if (rc >= 0)
                std::printf("ok\n");
            else
                std::printf("error %d\n", rc);
        } else if (cmd == "trap") {
            UINT message = 0;
            in >> h >> message;
            LONG rc = ObjSetTrapEventMsg(h, OBJ_TRAP_POST, window, message, 0);
            if (rc >= 0)
                std::printf("ok\n");
            else
                std::printf("error %d\n", rc);
        } else if (cmd == "wait") {
            size_t n = 0;
            in >> n;
            pelx::win::pumpUntil([&] { return gNotices.size() >= n; }, std::chrono::seconds(60));
            for (size_t i = 0; i < n && i < gNotices.size(); ++i)
                std::printf("notice %lu %ld\n", static_cast<unsigned long>(gNotices[i].first),
                            static_cast<long>(gNotices[i].second));
            gNotices.erase(gNotices.begin(), gNotices.begin() + std::min(n, gNotices.size()));
        } else if (cmd == "leave-on-shutdown") {
            in >> gShutdownObject;
            LONG rc = ObjSetTrapEventMsg(gShutdownObject, OBJ_TRAP_POST, window, kShutdownEvent, 0);
            std::printf(rc >= 0 ? "ok\n" : "error\n");
            std::fflush(stdout);
            pelx::win::pumpUntil([] { return false; }, std::chrono::seconds(120));
        } else if (cmd == "quit") {
            break;
        } else {
            std::printf("unknown %s\n", cmd.c_str());
        }
    }
    DestroyWindow(window);
    return 0;
}
