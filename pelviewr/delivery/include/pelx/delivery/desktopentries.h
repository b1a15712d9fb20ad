#pragma once
// Installed applications as the desktop lists them (.desktop entries under
// $XDG_DATA_HOME/applications and each $XDG_DATA_DIRS/applications): the
// name a user knows a program by and its icon, found by program path or by
// entry id.

#include <optional>
#include <string>
#include <string_view>

namespace pelx::delivery {

struct DesktopEntry {
    std::string id;       // file name without ".desktop"
    std::string name;     // Name
    std::string icon;     // Icon (theme name or path)
    std::string program;  // Exec's program, resolved to a canonical path; may be empty
};

// The entry of one .desktop file.
std::optional<DesktopEntry> readDesktopEntry(const std::string& file);
std::optional<DesktopEntry> desktopEntryById(std::string_view id);
std::optional<DesktopEntry> desktopEntryForProgram(std::string_view programPath);

// "Name (file name)" from the program's entry; the file name alone without
// one; the path when it has no file name.
std::string programDisplayName(std::string_view programPath);

// The program of an Exec line (first word, quotes removed, field codes
// ignored) found as a file or on PATH; empty when not found.
std::string execProgram(std::string_view exec);

}  // namespace pelx::delivery
