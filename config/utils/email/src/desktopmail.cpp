/*
 * Finds mail programs by merging two sources: the ".desktop" entries of the application folders,
 * keyed by desktop ID, and the associations in the mimeapps.list files. Both are searched from the
 * user's folders to the system's, and that order decides which entry and which default win.
 * Choosing a new default first checks the ID against the merged list, then rewrites only the
 * user's own mimeapps.list. Nothing is cached, so each call reads the environment and the files
 * again.
 */
#include "pelx/utils/desktopmail.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

#include "pelx/fileservices.h"

namespace fs = std::filesystem;

namespace pelx::utils {
namespace {

// An unset variable reads as an empty text, so callers treat unset and empty alike and fall back
// to the standard folders.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Empty items are dropped, so the usual closing separator does no harm: "a.desktop;b.desktop;"
// gives two items.
std::vector<std::string> splitList(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, sep))
        if (!item.empty())
            out.push_back(item);
    return out;
}

fs::path homeDir() {
    return env("HOME");
}

fs::path configHome() {
    const std::string v = env("XDG_CONFIG_HOME");
    return v.empty() ? homeDir() / ".config" : fs::path(v);
}

fs::path dataHome() {
    const std::string v = env("XDG_DATA_HOME");
    return v.empty() ? homeDir() / ".local/share" : fs::path(v);
}

// Folders in order of precedence, the user's first. With neither variable set these are
// ~/.local/share, /usr/local/share and /usr/share.
std::vector<fs::path> dataDirs() {
    std::string v = env("XDG_DATA_DIRS");
    if (v.empty())
        v = "/usr/local/share:/usr/share";
    std::vector<fs::path> out{dataHome()};
    for (const auto& d : splitList(v, ':'))
        out.emplace_back(d);
    return out;
}

// The order is the precedence desktopMailClients relies on: the user's configuration, the system
// configuration, then the application folders.
std::vector<fs::path> mimeappsFiles() {
    std::vector<fs::path> out{configHome() / "mimeapps.list"};
    std::string v = env("XDG_CONFIG_DIRS");
    if (v.empty())
        v = "/etc/xdg";
    for (const auto& d : splitList(v, ':'))
        out.push_back(fs::path(d) / "mimeapps.list");
    for (const auto& d : dataDirs())
        out.push_back(d / "applications/mimeapps.list");
    return out;
}

// group -> key -> value of a desktop-style key file.
using KeyFile = std::map<std::string, std::map<std::string, std::string>>;

// A missing or unreadable file gives an empty map, so callers need no check of their own. Keys
// before the first group header are ignored.
KeyFile readKeyFile(const fs::path& file) {
    KeyFile out;
    std::ifstream in(file);
    std::string line, group;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            group = line.substr(1, line.size() - 2);
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos || group.empty())
            continue;
        // A text of blanks only becomes empty: the first erase removes everything, and in the
        // second npos + 1 wraps round to 0.
        auto trim = [](std::string s) {
            s.erase(0, s.find_first_not_of(" \t"));
            s.erase(s.find_last_not_of(" \t") + 1);
            return s;
        };
        // try_emplace keeps the first value when a key is repeated in a group. Translated keys
        // such as "Name[de]" are stored under their full text and do not replace "Name".
        out[group].try_emplace(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
    }
    return out;
}

struct Entry {
    fs::path file;
    std::string name;
    bool mail = false;
    bool usable = false;
};

// The program an entry's Exec or TryExec names: installed when it is an
// existing path or found on $PATH.
bool programInstalled(const std::map<std::string, std::string>& keys) {
    std::string program;
    // A non-empty TryExec takes precedence over Exec, whose arguments have to be cut off first.
    if (auto t = keys.find("TryExec"); t != keys.end() && !t->second.empty())
        program = t->second;
    else if (auto e = keys.find("Exec"); e != keys.end()) {
        std::string exec = e->second;
        if (!exec.empty() && exec[0] == '"') {
            const auto close = exec.find('"', 1);
            // For "/opt/mail" in quotes the closing quote is at index 10, so 9 characters are
            // taken from index 1. Without a closing quote the rest of the line is used.
            program = exec.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        } else {
            program = exec.substr(0, exec.find(' '));
        }
    }
    if (program.empty())
        return false;
    // A name with a slash is a path and is tested directly for execute permission; only a bare
    // name is searched on $PATH.
    if (program.find('/') != std::string::npos)
        return ::access(program.c_str(), X_OK) == 0;
    return findOnPath(program).has_value();
}

// The entry of a desktop ID: the first application folder that has it wins
// ("a-b.desktop" may also live as a/b.desktop).
std::map<std::string, Entry> applicationEntries() {
    std::map<std::string, Entry> out;
    for (const auto& dir : dataDirs()) {
        const fs::path apps = dir / "applications";
        std::error_code ec;
        if (!fs::is_directory(apps, ec))
            continue;
        // The error_code forms keep an unreadable folder from throwing. An error ends the walk of
        // this folder, and the entries gathered so far stay.
        for (auto it = fs::recursive_directory_iterator(apps, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->path().extension() != ".desktop")
                continue;
            // The ID is the path below the folder with slashes turned into dashes:
            // kde/mail.desktop becomes kde-mail.desktop.
            std::string id = fs::relative(it->path(), apps, ec).string();
            std::replace(id.begin(), id.end(), '/', '-');
            if (out.count(id))
                continue;
            const KeyFile kf = readKeyFile(it->path());
            // Without a "Desktop Entry" group the entry stays unusable, but it is still stored and
            // holds its ID.
            Entry e;
            e.file = it->path();
            auto g = kf.find("Desktop Entry");
            if (g != kf.end()) {
                const auto& keys = g->second;
                auto value = [&](const char* k) {
                    auto f = keys.find(k);
                    return f == keys.end() ? std::string() : f->second;
                };
                e.name = value("Name");
                const auto types = splitList(value("MimeType"), ';');
                e.mail = std::find(types.begin(), types.end(), kMailtoScheme) != types.end();
                e.usable = value("Type") == "Application" && value("Hidden") != "true" &&
                           value("NoDisplay") != "true" && programInstalled(keys);
            }
            out.emplace(id, e);  // a hidden entry still hides later ones of its ID
        }
    }
    return out;
}

}  // namespace

std::vector<DesktopMailClient> desktopMailClients() {
    const auto entries = applicationEntries();
    std::set<std::string> removed, added;
    std::string chosen;
    for (const auto& file : mimeappsFiles()) {
        const KeyFile kf = readKeyFile(file);
        auto list = [&](const char* group) {
            auto g = kf.find(group);
            if (g == kf.end())
                return std::vector<std::string>{};
            auto k = g->second.find(kMailtoScheme);
            return k == g->second.end() ? std::vector<std::string>{} : splitList(k->second, ';');
        };
        // Removals are collected before the same file's additions, so an ID named in both groups
        // is not added.
        for (const auto& id : list("Removed Associations"))
            removed.insert(id);
        for (const auto& id : list("Added Associations"))
            if (!removed.count(id))
                added.insert(id);
        // The first file that names a usable program decides the default. IDs without a usable
        // entry are passed over, so "gone.desktop;mail.desktop;" selects mail.desktop when the
        // first is not installed.
        if (chosen.empty())
            for (const auto& id : list("Default Applications")) {
                auto e = entries.find(id);
                if (e != entries.end() && e->second.usable) {
                    chosen = id;
                    break;
                }
            }
    }
    std::vector<DesktopMailClient> out;
    for (const auto& [id, e] : entries) {
        // A usable entry qualifies by its own MimeType, by an added association or as the chosen
        // default. A removal in any of the files outweighs these.
        if (!e.usable || removed.count(id) || !(e.mail || added.count(id) || id == chosen))
            continue;
        out.push_back({id, e.name.empty() ? id : e.name, id == chosen});
    }
    // The entries arrive in ID order from the map, and the stable sort keeps that order for equal
    // names.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        if (a.isDefault != b.isDefault)
            return a.isDefault;
        return a.name < b.name;
    });
    // Without a chosen default the desktop takes the first handler it finds.
    return out;
}

bool setDefaultDesktopMailClient(const std::string& desktopId, std::string* error) {
    const auto clients = desktopMailClients();
    // Checked before anything is written, so an unknown or unusable ID leaves the file untouched.
    if (std::none_of(clients.begin(), clients.end(),
                     [&](const auto& c) { return c.desktopId == desktopId; })) {
        if (error)
            *error = desktopId + " is not a mail program of this desktop";
        return false;
    }
    const fs::path file = configHome() / "mimeapps.list";
    std::vector<std::string> lines;
    {
        // A missing file simply yields no lines, and the code below then builds a new one.
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
    }
    const std::string entry = std::string(kMailtoScheme) + "=" + desktopId + ";";
    // The "=" is part of the prefix, so a longer key that merely starts with the scheme does not
    // match.
    const std::string prefix = std::string(kMailtoScheme) + "=";
    // Replace the key inside [Default Applications], or add it at the end of
    // that group (made when missing).
    auto header = std::find(lines.begin(), lines.end(), "[Default Applications]");
    if (header == lines.end()) {
        if (!lines.empty() && !lines.back().empty())
            lines.emplace_back();
        lines.emplace_back("[Default Applications]");
        lines.push_back(entry);
    } else {
        // The search ends at the next group header, because the same key may also stand under
        // "Added Associations" and must stay unchanged there.
        auto groupEnd = std::find_if(header + 1, lines.end(), [](const std::string& l) {
            return !l.empty() && l[0] == '[';
        });
        auto key = std::find_if(header + 1, groupEnd,
                                [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
        if (key != groupEnd) {
            *key = entry;
        } else {
            // Steps back over the blank lines that end the group, so the new key follows the last
            // existing line and the gap before the next header remains.
            auto last = groupEnd;
            while (last != header + 1 && (last - 1)->empty())
                --last;
            lines.insert(last, entry);
        }
    }
    std::string text;
    for (const auto& l : lines)
        text += l + "\n";
    std::error_code ec;
    // A failure here is not reported at once; it shows when the temporary file cannot be opened.
    fs::create_directories(file.parent_path(), ec);
    // Placed beside the target so that the rename stays on one file system and replaces the list
    // in one step. The process ID keeps two running programs from sharing a temporary file.
    const fs::path temp = file.string() + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushed before the test, since a full disk may show only when buffered text is written
        // out. The block then closes the stream before the rename.
        out.flush();
        if (!out) {
            fs::remove(temp, ec);
            if (error)
                *error = "cannot write " + temp.string();
            return false;
        }
    }
    fs::rename(temp, file, ec);
    if (ec) {
        fs::remove(temp, ec);
        if (error)
            *error = "cannot replace " + file.string();
        return false;
    }
    return true;
}

}  // namespace pelx::utils
