/*
 * Finds and reads .desktop files, to map an entry id to a program and a program back to its name
 * and icon. Lookups walk the application directories in order of precedence and return the first
 * entry that parses and matches. Exec lines are reduced to a resolved program path, which is what
 * makes comparing them with a running program's path possible.
 */
#include "pelx/delivery/desktopentries.h"

#include <QStandardPaths>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "pelx/delivery/copytosettings.h"

namespace pelx::delivery {

namespace fs = std::filesystem;

namespace {

// The user's own directory comes first, so its entries win over system ones in both lookups. A
// variable that is set but empty is treated like an unset one.
std::vector<fs::path> applicationDirs() {
    std::vector<fs::path> dirs;
    if (const char* home = std::getenv("XDG_DATA_HOME"); home && *home)
        dirs.emplace_back(fs::path(home) / "applications");
    else if (const char* h = std::getenv("HOME"); h && *h)
        dirs.emplace_back(fs::path(h) / ".local/share/applications");
    const char* data = std::getenv("XDG_DATA_DIRS");
    std::stringstream list(data && *data ? data : "/usr/local/share:/usr/share");
    for (std::string d; std::getline(list, d, ':');)
        if (!d.empty())
            dirs.emplace_back(fs::path(d) / "applications");
    return dirs;
}

// Gives nothing for a file that cannot be opened, is marked hidden or has no name. An entry whose
// Exec leads to no program is still returned, with program empty, so callers have to test that
// field.
std::optional<DesktopEntry> parse(const fs::path& file) {
    std::ifstream in(file);
    if (!in)
        return std::nullopt;
    DesktopEntry e;
    e.id = file.stem().string();
    bool inMain = false, hidden = false;
    std::string exec;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // Other groups, such as those for extra actions, can have a Name and Exec of their
            // own, which would otherwise overwrite the main ones.
            inMain = line == "[Desktop Entry]";
            continue;
        }
        if (!inMain)
            continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        auto trim = [](std::string s) {
            const auto b = s.find_first_not_of(" \t");
            const auto e2 = s.find_last_not_of(" \t");
            return b == std::string::npos ? std::string() : s.substr(b, e2 - b + 1);
        };
        // Keys must match exactly, so a translated "Name[de]" is passed over and the plain Name is
        // used.
        const std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        if (key == "Name")
            e.name = value;
        else if (key == "Icon")
            e.icon = value;
        else if (key == "Exec")
            exec = value;
        else if (key == "Hidden" && value == "true")
            hidden = true;
    }
    if (hidden || e.name.empty())
        return std::nullopt;
    e.program = execProgram(exec);
    return e;
}

}  // namespace

// Takes the first word of an Exec line, honouring double quotes, and resolves it to an existing
// program. The line "/opt/My App/run" %f, with the path in quotes, yields /opt/My App/run if that
// file exists. A backslash escapes the next character only inside quotes.
std::string execProgram(std::string_view exec) {
    std::string word;
    bool quoted = false;
    size_t i = 0;
    while (i < exec.size() && exec[i] == ' ')
        ++i;
    for (; i < exec.size(); ++i) {
        const char c = exec[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\\' && quoted && i + 1 < exec.size()) {
            word += exec[++i];
        } else if (c == ' ' && !quoted) {
            break;
        } else {
            word += c;
        }
    }
    // A first word containing a percent sign holds a field code or similar, not a usable program
    // name.
    if (word.empty() || word.find('%') != std::string::npos)
        return {};
    std::error_code ec;
    if (word.find('/') != std::string::npos)
        return fs::is_regular_file(word, ec) ? fs::weakly_canonical(word, ec).string()
                                             : std::string();
    const QString found = QStandardPaths::findExecutable(QString::fromStdString(word));
    return found.isEmpty() ? std::string() : fs::weakly_canonical(found.toStdString(), ec).string();
}

std::optional<DesktopEntry> readDesktopEntry(const std::string& file) {
    return parse(file);
}

// The id becomes a file name inside each directory, so one with a slash is rejected rather than
// allowed to lead elsewhere.
std::optional<DesktopEntry> desktopEntryById(std::string_view id) {
    if (id.empty() || id.find('/') != std::string_view::npos)
        return std::nullopt;
    std::error_code ec;
    for (const auto& dir : applicationDirs()) {
        const fs::path file = dir / (std::string(id) + ".desktop");
        if (fs::is_regular_file(file, ec))
            if (auto e = parse(file))
                return e;
    }
    return std::nullopt;
}

std::optional<DesktopEntry> desktopEntryForProgram(std::string_view programPath) {
    std::error_code ec;
    for (const auto& dir : applicationDirs()) {
        if (!fs::is_directory(dir, ec))
            continue;
        for (const auto& item : fs::directory_iterator(dir, ec)) {
            if (item.path().extension() != ".desktop")
                continue;
            auto e = parse(item.path());
            if (e && !e->program.empty() && samePath(e->program, programPath))
                return e;
        }
    }
    return std::nullopt;
}

// An entry named "Image Editor" for /usr/bin/imgedit gives "Image Editor (imgedit)". Without an
// entry the file name stands alone, and a path ending in a slash is shown whole.
std::string programDisplayName(std::string_view programPath) {
    const std::string file(programPath.substr(programPath.find_last_of('/') + 1));
    if (auto e = desktopEntryForProgram(programPath))
        return file.empty() ? e->name : e->name + " (" + file + ")";
    return file.empty() ? std::string(programPath) : file;
}

}  // namespace pelx::delivery
