// Starting the viewer for a hand-off and recognising it when it announces
// itself.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "configaccess.h"
#include "handoff.h"
#include "pelvdi03.h"
#include "pelx/config/prodconfig.h"
#include "pelx/win/pump.h"
#include "startstate.h"

namespace pelx::start {
namespace {

pid_t parentOf(pid_t pid) {
    // /proc/<pid>/stat: "pid (name) state ppid ..."; the name may hold blanks.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return 0;
    // The last bracket ends the name, since the name may hold brackets itself: "12 (a) b) S 7"
    // gives parent 7, where the first bracket would not.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) != 2)
        return 0;
    return ppid;
}

}  // namespace

// True means only that the run request was accepted. The viewer is ready later, when it posts
// SWM_VIEWER_READY to the window passed with -h; the message number travels with -m.
bool launchViewer(bool email) {
    const StartState& s = startState();
    const std::string ini = productIniFile();
    if (ini.empty())
        return false;
    VDIRUNPROGRAMREQUEST r{};
    if (GetIniString("Winexec", "PELVIEWR", r.szFile, sizeof r.szFile, ini.c_str(),
                     INI_FLAGS_EXPANDED) <= 0)
        return false;
    std::strcpy(r.szVerb, "open");
    std::snprintf(r.szParameters, sizeof r.szParameters,
                  email ? " -e -h %d -m %d" : " -s -h %d -m %d", static_cast<int>(s.window),
                  static_cast<int>(SWM_VIEWER_READY));
    r.wValue1 = 4;
    r.wValue2 = 0;
    r.wShow = 4;
    return vdiCommandRequest(VDI_REQUEST_RUN_PROGRAM, &r, sizeof r) >= 0;
}

// Accepts only a direct child of this process. A window without a known process is refused, and so
// is one whose parent cannot be read, because parentOf then gives 0.
bool isLaunchedViewer(HWND viewer) {
    const DWORD pid = pelx::win::windowProcess(viewer);
    return pid != 0 && parentOf(static_cast<pid_t>(pid)) == ::getpid();
}

}  // namespace pelx::start
