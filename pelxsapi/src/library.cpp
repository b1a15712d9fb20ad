// Loading the library into a process and unloading it.

#include "library.h"

#include <cstring>
#include <mutex>

#include "boxes.h"
#include "clientlist.h"
#include "logging.h"
#include "pelsif03.h"
#include "pelx/config/prodconfig.h"
#include "pelx/config/regconfig.h"
#include "pelx/utils/datetime.h"
#include "registration.h"
#include "scanwindow.h"
#include "twainstub.h"

namespace pelx::scan {
namespace {

constexpr DWORD kAreaSize = 131072;
constexpr DWORD kAreaFlags = 0x00C10002;
constexpr const char* kAreaName = "PELXSAPI";
constexpr const char* kListName = "pelxsapi";
constexpr const char* kPerProductIni = "PELX_910.INI";
constexpr int kDataDirChars = 256;
constexpr std::size_t kIniPathChars = 260;

// One per process. The handles are 0 and the path is empty until initialise() fills them, and
// undo() returns them to that, except for module, which stays set.
struct State {
    // Recursive because detach() holds it while unregistering clients, and code such as RecordLock
    // calls attach() again on the same thread.
    std::recursive_mutex mutex;
    bool initialised = false;
    HINSTANCE module = 0;
    HINSTANCE resModule = 0;
    HSHAREDAREA area = 0;
    HMEMBLOCK twainList = 0;
    HMEMBLOCK scanList = 0;
    std::string iniPath;
};

State& state() {
    static State* s = new State;  // outlives every static destructor
    return *s;
}

// "DataDir" of the environment key, expanded. Empty when missing, and when it
// does not fit the product's 256-character field (a cut path is no path).
std::string readDataDir() {
    char buf[4096];
    const int n =
        GetRegStringExpanded(REGSEC_ENV, 0, "DataDir", buf, sizeof buf, INI_FLAGS_EXPANDED);
    if (n <= 0)
        return {};
    buf[sizeof buf - 1] = '\0';
    const std::size_t len = std::strlen(buf);
    // At most 255 characters pass, leaving room for the terminating zero.
    if (len >= static_cast<std::size_t>(kDataDirChars)) {
        qCWarning(lcScan) << "DataDir does not fit its field:" << len << "characters";
        return {};
    }
    return std::string(buf, len);
}

// Works on a half-built state as well: each handle is tested first, so initialise() can call it
// after any failed step. The lists go before the area because their blocks lie inside it.
void undo(State& s) {
    if (s.twainList)
        destroyClientList(s.area, s.twainList);
    if (s.scanList)
        destroyClientList(s.area, s.scanList);
    s.twainList = s.scanList = 0;
    if (s.area)
        memReleaseSharedArea(s.area);
    s.area = 0;
    SifSetResourceModule(0);  // before the module goes
    // When no resource module was loaded, resModule is the library's own module, which must not be
    // freed here.
    if (s.resModule && s.resModule != s.module)
        FreeResModule(s.resModule);
    s.resModule = 0;
    s.iniPath.clear();
}

// Builds the state in order of dependence: modules, area, lists in the area, ini path, window
// classes. Every failure goes through undo(), so a later attempt starts afresh.
bool initialise(State& s) {
    s.module = GetConfigModule();
    s.resModule = LoadResourceModule(s.module, "ScanIOInfc");
    if (!s.resModule)
        s.resModule = s.module;

    s.area = memCreateSharedArea(kAreaSize, kAreaName, kAreaFlags, nullptr);
    if (!s.area) {
        qCWarning(lcScan) << "shared area" << kAreaName << "cannot be opened";
        undo(s);
        return false;
    }
    s.twainList = createClientList(s.area, kListName);
    s.scanList = createClientList(s.area, kListName);
    // Both lists are attempted before the test; undo() destroys whichever one was made.
    if (!s.twainList || !s.scanList) {
        qCWarning(lcScan) << "client lists cannot be made";
        undo(s);
        return false;
    }
    const std::string dataDir = readDataDir();
    if (dataDir.empty()) {
        qCWarning(lcScan) << "no data directory in the registry: the scan library cannot be used";
        undo(s);
        return false;
    }
    std::string ini = dataDir;
    // back() is valid because an empty directory was turned away above.
    if (ini.back() != '/')
        ini += '/';
    ini += kPerProductIni;
    // The separator and file name add 13 characters, so a directory of 246 without a trailing
    // slash gives 259 and fits, while 247 gives 260 and is refused.
    if (ini.size() >= kIniPathChars) {
        qCWarning(lcScan) << "the per-product ini path does not fit its field";
        undo(s);
        return false;
    }
    s.iniPath = ini;
    if (!registerScanWindowClass(s.module)) {
        qCWarning(lcScan) << "the scan window class cannot be registered";
        undo(s);
        return false;
    }
    registerTwainWindowClass(s.module);
    fillTwainIdentity(s.resModule);
    SifSetResourceModule(s.resModule);
    // Nothing after the scan window class is registered can fail, so undo() need not remove the
    // classes or this expander; detach() does.
    VantleMsgSetTextExpander(expandProductText);
    return true;
}

}  // namespace

bool attach() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.initialised)
        return true;
    // A failure leaves the flag false, so the next call tries again, for example once a data
    // directory has been set.
    s.initialised = initialise(s);
    return s.initialised;
}

void detach() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.initialised)
        return;
    // Clients go first, while the area and the lists still exist. The flag is still true, so
    // attach() called from here returns at once instead of initialising again.
    unregisterRemainingClients();
    VantleMsgSetTextExpander(nullptr);
    undo(s);
    // undo() leaves s.module in place, so the classes can still be unregistered with it.
    unregisterScanWindowClass(s.module);
    unregisterTwainWindowClass(s.module);
    s.initialised = false;
}

HINSTANCE moduleHandle() {
    return state().module;
}
HINSTANCE resourceModule() {
    return state().resModule;
}
HSHAREDAREA sharedArea() {
    return state().area;
}
// Answers a reference because addClient() stores a new handle through it when the list's block
// changes on growing.
HMEMBLOCK& scanClientList() {
    return state().scanList;
}
HMEMBLOCK& twainClientList() {
    return state().twainList;
}
std::string perProductIniPath() {
    State& s = state();
    // Locked, and returned by value, because undo() clears the string.
    std::lock_guard lock(s.mutex);
    return s.iniPath;
}

}  // namespace pelx::scan
