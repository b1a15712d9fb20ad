// Registry section paths from the "Registry Paths" pieces.

#include <map>
#include <mutex>

#include "logging.h"
#include "names.h"
#include "pelx/config/regconfig.h"
#include "state.h"
#include "textops.h"

namespace pelx::config {
namespace {

constexpr size_t kPieceMax = 80;

struct NumberedPath {
    int prefix = 0;
    std::string suffix;
};

// The defaults let paths be built before or without an ini. They are repeated in resetPieces, so a
// change here belongs there too. The mutex guards the other fields.
struct Pieces {
    std::mutex mutex;
    bool loaded = false;
    std::string mfg = "\\Marivane";
    std::string org = "\\Pellora Series 910";
    std::string prod;
    std::map<int, NumberedPath> numbered;
};

Pieces& pieces() {
    // Never deleted, so code that runs during program exit can still ask for paths.
    static Pieces* p = new Pieces;
    return *p;
}

// Reading the pieces expands macros, and a macro may read the registry,
// which asks for a path again: that inner request takes the defaults.
thread_local bool tLoadingPieces = false;

// Cut before and after the insertion, so the result stays within the limit: 80 characters without
// a leading separator gain the backslash and lose their last character. Empty text stays empty,
// and a leading forward slash is kept.
std::string withLeadingBackslash(std::string_view text) {
    std::string s(text.substr(0, kPieceMax));
    if (!s.empty() && s.front() != '\\' && s.front() != '/')
        s.insert(s.begin(), '\\');
    if (s.size() > kPieceMax)
        s.resize(kPieceMax);
    return s;
}

void resetPieces(Pieces& p) {
    p.mfg = "\\Marivane";
    p.org = "\\Pellora Series 910";
    p.prod.clear();
    p.numbered.clear();
}

// The lock is dropped before loading because loadRegistryPathsFrom takes the same non-recursive
// mutex. Two threads may therefore both load, and the later one replaces the pieces.
void ensureLoaded() {
    if (tLoadingPieces)
        return;
    {
        Pieces& p = pieces();
        std::lock_guard lock(p.mutex);
        if (p.loaded)
            return;
    }
    // "prodinfo.ini" in the configuration module's own directory.
    const std::string modulePath = moduleFilePath(GetConfigModule());
    const size_t slash = modulePath.find_last_of('/');
    // Without a directory the defaults remain in use and nothing is marked as loaded, so the next
    // request tries again.
    if (slash == std::string::npos)
        return;
    loadRegistryPathsFrom(joinDirName(modulePath.substr(0, slash), kProductIniFile));
}

std::string joinKey(std::string_view a, std::string_view b) {
    if (a.empty())
        return std::string(b);
    if (b.empty())
        return std::string(a);
    // One backslash is left at the joint whichever side brings it: "A\" and "\B", "A" and "\B", or
    // "A" and "B" all give "A\B".
    const bool as = a.back() == '\\', bs = b.front() == '\\';
    std::string out(a);
    if (as && bs)
        out.append(b.substr(1));
    else if (as || bs)
        out.append(b);
    else
        out.append("\\").append(b);
    return out;
}

// With the default pieces, section 9 and device 42 give "Software\Marivane\Pellora Series
// 910\Devices\42". The device is printed as a signed number, so 0xFFFFFFFF appears as "-1".
std::string builtInPath(const Pieces& p, int section, DWORD deviceID) {
    std::string path = "Software" + p.mfg;
    auto dev = [&] {
        return "\\" + std::to_string(static_cast<long>(static_cast<LONG>(deviceID)));
    };
    switch (section) {
        case 2:
            return path + "\\Transport";
        case 3:
            return path + "\\Transport\\1284";
        case 4:
            return path + "\\Transport\\CHX";
        case 5:
            return path + "\\Transport\\DOX";
        case 6:
        case 15:
            return path + p.org;
        case 7:
            return path + p.org + "\\Ports";
        case 8:
            return path + p.org + "\\Devices";
        case 9:
            return path + p.org + "\\Devices" + dev();
        case 10:
            return path + p.org + "\\Models";
        case 11:
        case 17:
            return path + p.org + "\\Env";
        case 12:
            return path + p.org + "\\RunTimeData";
        case 13:
            return path + p.org + "\\RunTimeData\\General";
        case 14:
            return path + p.org + "\\RunTimeData" + dev();
        case 16:
            return path + p.org + "\\Install";
        case 18:
            return path + p.org + "\\RunTimeData" + dev() + "\\FaxData";
        default:
            return path;  // 0, 1, 19 and above
    }
}

// A numbered entry takes precedence over the built-in path, and its prefix is resolved the same
// way. If entry 5 has prefix 2 and suffix "\Foo", and 2 has no entry, the result is
// "Software\Marivane\Transport\Foo". The caller must hold the pieces' mutex.
std::string sectionPath(const Pieces& p, int section, DWORD deviceID, int depth) {
    if (auto it = p.numbered.find(section); it != p.numbered.end() && depth < 18)
        return joinKey(sectionPath(p, it->second.prefix, deviceID, depth + 1), it->second.suffix);
    return builtInPath(p, section, deviceID);
}

}  // namespace

void loadRegistryPathsFrom(const std::string& iniPath) {
    if (tLoadingPieces)
        return;
    // Read without holding the lock: the macro resolvers take other locks.
    tLoadingPieces = true;
    // Everything is collected in a local copy and moved over under the lock, so other threads see
    // the old set or the new one, never a mixture. Keys that are missing or empty keep the
    // defaults.
    Pieces fresh;
    auto piece = [&](const char* key) {
        return readIniString(iniPath, "Registry Paths", key, INI_FLAGS_EXPANDED, kPieceMax);
    };
    if (std::string v = piece("RegMfgBase"); !v.empty())
        fresh.mfg = withLeadingBackslash(v);
    if (std::string v = piece("RegOrgBase"); !v.empty())
        fresh.org = withLeadingBackslash(v);
    if (std::string v = piece("RegProdBase"); !v.empty())
        fresh.prod = withLeadingBackslash(v);
    for (int n = 1; n <= 18; ++n) {
        const std::string v = piece(std::to_string(n).c_str());
        if (v.empty())
            continue;
        const size_t comma = v.find(',');
        // A value without a comma gets prefix 0 and is refused below, as is a value for entry 1,
        // which has no earlier entry. For entry 5, "2,Foo" gives prefix 2 and suffix "\Foo".
        const long prefix = comma == std::string::npos
                                ? 0
                                : parseNumberText(trim(std::string_view(v).substr(0, comma)));
        // A prefix must name an earlier entry; anything else would loop.
        if (prefix < 1 || prefix >= n) {
            qCWarning(lcConfig) << "ignored registry path" << n << v.c_str();
            continue;
        }
        fresh.numbered[n] = {static_cast<int>(prefix),
                             withLeadingBackslash(trim(std::string_view(v).substr(comma + 1)))};
    }
    tLoadingPieces = false;
    Pieces& p = pieces();
    std::lock_guard lock(p.mutex);
    // Moved field by field because the mutex makes the structure itself unassignable. Setting
    // loaded last in this block also covers an ini that held no pieces, so it is not read again
    // for each request.
    p.mfg = std::move(fresh.mfg);
    p.org = std::move(fresh.org);
    p.prod = std::move(fresh.prod);
    p.numbered = std::move(fresh.numbered);
    p.loaded = true;
}

std::string regSectionPath(int section, DWORD deviceID, bool literalDevice) {
    ensureLoaded();
    // Device 0 means the default device in these three sections unless the caller wants it
    // literally. The lookup comes before the lock, since a lookup that asked for a path itself
    // would block on the mutex.
    if (!literalDevice && deviceID == 0 &&
        (section == REGSEC_DEVICE || section == REGSEC_RUNTIME_DEVICE || section == REGSEC_FAXDATA))
        deviceID = GetDefaultDeviceID();
    Pieces& p = pieces();
    std::lock_guard lock(p.mutex);
    return sectionPath(p, section, deviceID, 0);
}

std::string productBasePiece() {
    ensureLoaded();
    Pieces& p = pieces();
    std::lock_guard lock(p.mutex);
    // Drops the leading separator that withLeadingBackslash guarantees for a piece that is not
    // empty.
    return p.prod.empty() ? std::string() : p.prod.substr(1);
}

}  // namespace pelx::config

using namespace pelx::config;

int GetRegSectionStr(int section, DWORD deviceID, char* buf, int size) {
    if (!buf || size <= 0)
        return 0;
    return copyBounded(buf, size, regSectionPath(section, deviceID, false));
}

// Clearing the loaded flag makes the next path request read the ini in the configuration module's
// directory again, even if the pieces had come from another file.
void ResetRegistryPaths() {
    Pieces& p = pieces();
    std::lock_guard lock(p.mutex);
    resetPieces(p);
    p.loaded = false;
}

int GetNumberedRegPath(int number, char* buf, int size) {
    if (!buf || size <= 0)
        return 0;
    buf[0] = '\0';
    ensureLoaded();
    Pieces& p = pieces();
    std::lock_guard lock(p.mutex);
    // Unlike regSectionPath, a number without an entry gives 0 and an empty buffer instead of the
    // built-in path. Device 0 is taken literally here.
    if (!p.numbered.count(number))
        return 0;
    return copyBounded(buf, size, sectionPath(p, number, 0, 0));
}
