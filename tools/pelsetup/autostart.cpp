#include "autostart.h"

#include <cstdlib>

#include "pelx/atomicfile.h"

namespace fs = std::filesystem;

namespace pelx::setup {
namespace {

// An Exec argument, quoted as desktop entries want: inside double quotes a
// '"', '`', '$' and '\' take a backslash, and '%' is doubled everywhere.
std::string execArgument(const std::string& arg) {
    std::string out = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += "\\\\";  // the entry's own escape of the backslash, then the quote's
        if (c == '%')
            out += '%';
        out += c;
    }
    return out + "\"";
}

}  // namespace

fs::path autostartDir() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return fs::path(config) / "autostart";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/") / ".config" / "autostart";
}

std::string autostartEntry(const fs::path& programDir) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Scan, copy and fax\n"
           "Comment=Waits for paper in the device's feeder and serves scan, copy and fax requests\n"
           "Exec=" +
           execArgument((programDir / "pelstr03").string()) +
           "\n"
           "Terminal=false\n"
           "NoDisplay=true\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool installAutostartEntry(const fs::path& programDir, bool* changed, std::string* error) {
    *changed = false;
    const fs::path entry = autostartDir() / "pelstr03.desktop";
    std::error_code ec;
    if (fs::exists(entry, ec))
        return true;  // the user's own entry (or one switched off) stays
    fs::create_directories(entry.parent_path(), ec);
    if (!writeFileAtomically(entry, autostartEntry(programDir), error))
        return false;
    *changed = true;
    return true;
}

}  // namespace pelx::setup
