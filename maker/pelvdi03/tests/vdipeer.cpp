// A second program on the device, driven line by line by the tests:
//   objects                    register a client with device-object access
//   get N / set N VALUE         read or write an integer object
//   upload FILE                 start a slow upload into FILE and keep pumping
//   quit

#include <QCoreApplication>
#include <iostream>
#include <sstream>
#include <string>

#include "pelvdi03.h"
#include "pelx/win/pump.h"
#include "pelx/win/winapi.h"

namespace {

// The number matches the message given to vdiUpDnCreate in main. Here std::endl matters for its
// flush: a test reading through a pipe sees the line at once.
LRESULT sink(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == 0x40A && w == UDN_END_OF_DATA)
        std::cout << "end " << l << std::endl;
    return DefWindowProc(h, m, w, l);
}

}  // namespace

// The client handle is shared by the commands: get and set use the one left by an earlier objects,
// and it is 0 until then. End of input ends the loop just as quit does.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    HVDICLIENT client = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        if (cmd == "objects") {
            client = vdiRegisterClient("peer", 0);
            // Object access is asked for only when the registration gave a handle; both must
            // succeed for "ok".
            std::cout << (client && vdiDOXRegister(client, 0, 0) ? "ok" : "failed") << std::endl;
        } else if (cmd == "get") {
            DWORD n = 0;
            in >> n;
            LONG v = 0;
            WORD type = 0;
            DWORD len = 0;
            const LONG r = vdiDOXGetObjectValue(client, n, &v, sizeof v, &type, &len);
            // A negative result is printed in place of the value: with r at 0 and v at 7 the line
            // is 7, with r at -3 it is -3.
            std::cout << (r < 0 ? r : v) << std::endl;
        } else if (cmd == "set") {
            DWORD n = 0;
            LONG v = 0;
            in >> n >> v;
            std::cout << vdiUIMSetDOXInteger(client, n, v, "peer") << std::endl;
        } else if (cmd == "upload") {
            std::string file;
            in >> file;
            WNDCLASS wc{};
            wc.lpfnWndProc = sink;
            wc.lpszClassName = "VdiPeerSink";
            RegisterClass(&wc);
            const HWND w = CreateWindowEx(0, "VdiPeerSink", "", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
            client = vdiRegisterClient("peer", 2);
            HUPDNSESSION s = 0;
            vdiUpDnCreate(client, VDI_SESSION_SCAN_UPLOAD, w, 0x40A, 0x150E, &s);
            VDISCANPARMS p{24, 8, 100, 50, 0, 0, 0, 0, 0};
            vdiUpDnSetScanParms(s, &p);
            VDIUPLOADCFG cfg{};
            // std::string::copy adds no terminator. The zeroed structure and the one byte held
            // back supply it, and a longer path is cut to fit.
            file.copy(cfg.szPath, sizeof cfg.szPath - 1);
            cfg.wPageCount = 1;
            cfg.wFormat = VDI_FORMAT_BMP;
            vdiUpDnCfgUpload(s, &cfg);
            // Printed before the pumping starts, since no line of this loop runs while it lasts.
            std::cout << "trigger " << vdiUpDnTrigger(s) << std::endl;
            // The condition never holds. Messages for the upload reach sink from inside this call,
            // and no further command is read meanwhile.
            pelx::win::pumpUntil([] { return false; }, std::chrono::milliseconds(-1));
        } else if (cmd == "quit") {
            break;
        }
    }
    if (client)
        vdiUnregisterClient(client);
    return 0;
}
