/*
 * Gives access to the Copy To settings in an INI file and turns program names into executable
 * paths. Per-program values are looked up under a key made from the file name alone, so programs
 * of the same name in different directories share them. The recently used list consists of five
 * slots, APPA to APPE, plus MRULIST, a string of slot letters with the newest first. The getters
 * read through ini_ at each call and hold no copy of the values.
 */
#include "pelx/delivery/copytosettings.h"

#include <strings.h>

#include <QStandardPaths>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "pelx/delivery/desktopentries.h"
#include "pelx/profile.h"

namespace pelx::delivery {

namespace fs = std::filesystem;

// Drops the directory and the last extension, then turns blanks into underscores: "/opt/my
// app.bin" gives "my_app", and "python3.11" gives "python3". Without a slash, npos + 1 wraps to 0
// and the whole text is used.
std::string programNameKey(std::string_view path) {
    std::string name(path.substr(path.find_last_of('/') + 1));
    if (const auto dot = name.find_last_of('.'); dot != std::string::npos)
        name.erase(dot);
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

// Makes a hand-edited or damaged list usable: upper case, letters A to E only, the first
// occurrence of each kept. "baXbc" becomes "BAC".
std::string sanitizeMruList(std::string_view raw) {
    std::string out;
    for (char c : raw) {
        if (c >= 'a' && c <= 'e')
            c = char(c - 'a' + 'A');
        if (c < 'A' || c > 'E' || out.find(c) != std::string::npos)
            continue;
        out += c;
        if (out.size() == 5)
            break;
    }
    return out;
}

// Moves the program's letter to the front, first assigning one if it has none. List "BAC" with
// letter A gives "ABC" and no path to write. List "BA" with no letter takes the free C and gives
// "CBA". A full "BACED" gives up its last and oldest letter, D, for "DBACE".
MruUpdate updateMru(std::string_view rawList, char existingLetter) {
    const std::string list = sanitizeMruList(rawList);
    MruUpdate u{existingLetter, {}, false};
    if (u.letter < 'A' || u.letter > 'E') {
        u.writePath = true;
        u.letter = 0;
        for (char c = 'A'; c <= 'E' && !u.letter; ++c)
            if (list.find(c) == std::string::npos)
                u.letter = c;
        // All five letters are in use when this is reached, so the list cannot be empty.
        if (!u.letter)
            u.letter = list.back();
    }
    u.list = std::string(1, u.letter);
    for (char c : list)
        if (c != u.letter)
            u.list += c;
    return u;
}

// Resolves symbolic links first, so a link equals its target, and then ignores case. A path that
// cannot be resolved is compared as written.
bool samePath(std::string_view a, std::string_view b) {
    auto canon = [](std::string_view p) {
        std::error_code ec;
        const fs::path c = fs::weakly_canonical(fs::path(p), ec);
        return ec ? std::string(p) : c.string();
    };
    const std::string x = canon(a), y = canon(b);
    return x.size() == y.size() && strcasecmp(x.c_str(), y.c_str()) == 0;
}

// Text with a slash is a path; anything else is tried as a desktop entry id and then searched for
// in PATH. The result is a program path, or empty when nothing fits.
std::string resolveProgram(std::string_view nameOrPath) {
    if (nameOrPath.empty())
        return {};
    std::error_code ec;
    const fs::path p(nameOrPath);
    if (nameOrPath.find('/') != std::string_view::npos) {
        // Returns in either case, so a launcher file that cannot be read as an entry is not
        // mistaken for the program itself.
        if (p.extension() == ".desktop" && fs::is_regular_file(p, ec)) {
            const auto entry = readDesktopEntry(p.string());
            return entry ? entry->program : std::string();
        }
        if (fs::is_regular_file(p, ec))
            return fs::weakly_canonical(fs::absolute(p, ec), ec).string();
        return {};
    }
    std::string id(nameOrPath);
    // The length must exceed 8, so the bare text ".desktop" is not cut down to an empty id.
    if (id.size() > 8 && id.compare(id.size() - 8, 8, ".desktop") == 0)
        id.erase(id.size() - 8);
    if (auto entry = desktopEntryById(id); entry && !entry->program.empty())
        return entry->program;
    const QString found =
        QStandardPaths::findExecutable(QString::fromStdString(std::string(nameOrPath)));
    if (!found.isEmpty())
        return fs::weakly_canonical(found.toStdString(), ec).string();
    return {};
}

std::string CopyToSettings::read(const char* section, const std::string& key) const {
    return pelx::profile::readString(ini_, section, key);
}

// Only the presence of a value counts: whatever non-empty text stands under the key excludes the
// program.
bool CopyToSettings::isExcluded(std::string_view programPath) const {
    return !read(kExcludeSection, programNameKey(programPath)).empty();
}

std::vector<std::string> CopyToSettings::includedPrograms() const {
    char keys[256] = {};
    // A null key asks for the names of the section's keys, each ended by a NUL. For keys "a" and
    // "bc" the loop reads at offsets 0 and 2 and stops at 5.
    const DWORD n =
        GetPrivateProfileString(kIncludeSection, nullptr, "", keys, sizeof keys, ini_.c_str());
    std::vector<std::string> out;
    for (DWORD at = 0; at < n && keys[at];) {
        const std::string key(keys + at);
        at += DWORD(key.size()) + 1;
        const std::string path = resolveProgram(read(kIncludeSection, key));
        if (!path.empty())
            out.push_back(path);
    }
    return out;
}

std::string CopyToSettings::mruList() const {
    // Room for the five letters and the terminating NUL.
    char buf[6] = {};
    GetPrivateProfileString(kMruSection, "MRULIST", "", buf, sizeof buf, ini_.c_str());
    return sanitizeMruList(buf);
}

// Newest first. A program whose file no longer exists is skipped, but its slot stays in the INI
// file.
std::vector<std::string> CopyToSettings::recentPrograms() const {
    std::vector<std::string> out;
    for (char letter : mruList()) {
        const std::string path = read(kMruSection, std::string("APP") + letter);
        std::error_code ec;
        if (!path.empty() && fs::is_regular_file(path, ec))
            out.push_back(path);
    }
    return out;
}

// MRULIST is written at every use, the APP slot only when a letter is newly assigned to this
// program.
void CopyToSettings::recordUsedProgram(const std::string& programPath) const {
    const std::string list = mruList();
    char existing = 0;
    for (char c = 'A'; c <= 'E' && !existing; ++c) {
        const std::string held = read(kMruSection, std::string("APP") + c);
        if (!held.empty() && strcasecmp(held.c_str(), programPath.c_str()) == 0)
            existing = c;
    }
    // A letter that holds the program but fell out of the list is reused.
    const MruUpdate u = updateMru(list, existing);
    pelx::profile::writeString(ini_, kMruSection, "MRULIST", u.list);
    if (u.writePath)
        pelx::profile::writeString(ini_, kMruSection, std::string("APP") + u.letter, programPath);
}

int CopyToSettings::method(std::string_view programPath) const {
    const int m = int(GetPrivateProfileInt(kMethodSection, programNameKey(programPath).c_str(), -1,
                                           ini_.c_str()));
    // Callers see 1, 2, 3 or -1; a missing or out-of-range value counts as not set.
    return m >= 1 && m <= 3 ? m : -1;
}

// The units differ: two values are seconds, launchAddMs is milliseconds. Its default of 0 is a
// special case in launchSettleMs, which then uses a fixed 30 seconds.
WaitTimes CopyToSettings::waitTimes() const {
    WaitTimes w;
    w.pasteWaitSeconds = int(GetPrivateProfileInt(kWaitSection, "PasteWaitTime", 10, ini_.c_str()));
    w.launchAddMs = int(GetPrivateProfileInt(kWaitSection, "AppLaunchAddTime", 0, ini_.c_str()));
    w.launchWaitSeconds =
        int(GetPrivateProfileInt(kWaitSection, "AppLaunchWaitTime", 20, ini_.c_str()));
    return w;
}

int CopyToSettings::programWaitMs(std::string_view programPath) const {
    return int(
        GetPrivateProfileInt(kWaitSection, programNameKey(programPath).c_str(), 0, ini_.c_str()));
}

std::string CopyToSettings::readyScript(std::string_view programPath) const {
    std::string s = read(kBrowseSection, programNameKey(programPath));
    if (s.size() > 127)
        s.resize(127);
    return s;
}

}  // namespace pelx::delivery
