// A stand-in for the viewer in the start program's tests. Started as the
// start window starts the viewer (" -s -h WINDOW -m MESSAGE" or "-e ..."),
// it announces a window of its own and writes what it is handed with
// WM_COPYDATA to $PELX_FAKEVIEWER_LOG, one line:
//   <mode> data=<dwData> size=<cbData> [<ten parameters>]
// Knobs: PELX_FAKEVIEWER_DELAY_MS (announce later), PELX_FAKEVIEWER_SILENT=1
// (never announce), PELX_FAKEVIEWER_STAY=1 (stay open after the data until
// "ShutdownRequest" is set, as the viewer does).

#include <QCoreApplication>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "pelelo03.h"
#include "pelx/config/regconfig.h"
#include "pelx/win/winapi.h"

namespace {

// The ten numbers of the scan parameters, as they arrive.
struct Parameters {
    LONG XResolution, YResolution, BitsPerPixel, DataType, Compression, Contrast, Scale, OcrScan,
        CropMode, ScanMode;
};
static_assert(sizeof(Parameters) == 40);

constexpr UINT kShutdownTrap = WM_USER + 77;
constexpr uintptr_t kAnnounceTimer = 1;
constexpr uintptr_t kGiveUpTimer = 2;

std::string g_mode;
HWND g_start = 0;
UINT g_message = 0;
bool g_stay = false;

void record(const std::string& line) {
    if (const char* log = std::getenv("PELX_FAKEVIEWER_LOG"))
        std::ofstream(log, std::ios::app) << line << "\n";
}

LRESULT viewerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COPYDATA: {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            std::string line = g_mode + " data=" + std::to_string(data->dwData) +
                               " size=" + std::to_string(data->cbData);
            if (data->cbData == sizeof(Parameters) && data->lpData) {
                Parameters p;
                std::memcpy(&p, data->lpData, sizeof p);
                for (LONG v :
                     {p.XResolution, p.YResolution, p.BitsPerPixel, p.DataType, p.Compression,
                      p.Contrast, p.Scale, p.OcrScan, p.CropMode, p.ScanMode})
                    line += " " + std::to_string(v);
            }
            record(line);
            if (!g_stay)
                PostQuitMessage(0);
            return 1;
        }
        case WM_TIMER:
            KillTimer(hwnd, wParam);
            if (wParam == kAnnounceTimer)
                PostMessage(g_start, g_message, hwnd, 0);
            else
                PostQuitMessage(3);
            return 0;
        case kShutdownTrap:
            if (lParam == 1) {
                record(g_mode + " shutdown");
                PostQuitMessage(0);
            }
            return 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "-s" || a == "-e") && g_mode.empty())
            g_mode = a.substr(1);
        else if (a == "-h" && i + 1 < argc)
            g_start = static_cast<HWND>(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "-m" && i + 1 < argc)
            g_message = static_cast<UINT>(std::strtoul(argv[++i], nullptr, 10));
    }
    const char* stay = std::getenv("PELX_FAKEVIEWER_STAY");
    g_stay = stay && *stay == '1';
    WNDCLASS wc{};
    wc.lpfnWndProc = viewerProc;
    wc.lpszClassName = "FakeViewer";
    RegisterClass(&wc);
    const HWND window =
        CreateWindowEx(0, "FakeViewer", "Fake viewer", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    if (!window)
        return 2;
    // Trapped before it says it started, and read once, as the viewer does at
    // start, so a shutdown set in between is not missed.
    const HOBJECT shutdown = ObjRegisterObject("ShutdownRequest", GetDefaultDeviceID());
    if (shutdown)
        ObjSetTrapEventMsg(shutdown, OBJ_TRAP_POST, window, kShutdownTrap, 0);
    record(g_mode + " started");
    if (shutdown) {
        WORD type = 0;
        LONG value = 0;
        if (ObjGetValue(shutdown, &type, &value, sizeof value) >= 4 && value == 1)
            PostMessage(window, kShutdownTrap, shutdown, 1);
    }

    const char* silent = std::getenv("PELX_FAKEVIEWER_SILENT");
    const char* delay = std::getenv("PELX_FAKEVIEWER_DELAY_MS");
    if (!(silent && *silent == '1'))
        SetTimer(window, kAnnounceTimer, delay ? std::atoi(delay) : 10, nullptr);
    SetTimer(window, kGiveUpTimer, 60000, nullptr);

    MSG msg;
    while (GetMessage(&msg, 0, 0, 0) > 0)
        DispatchMessage(&msg);
    if (shutdown)
        ObjUnregisterObject(shutdown);
    DestroyWindow(window);
    return static_cast<int>(msg.wParam);
}
