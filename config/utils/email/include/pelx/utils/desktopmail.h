#pragma once
// The desktop's mail programs: the applications that handle "mailto:" links
// (what xdg-email hands a document to), from the desktop's MIME
// associations, and the one chosen as the user's default.
//
// Where they are read (the freedesktop.org rules): the applications'
// ".desktop" entries under $XDG_DATA_HOME/applications and each
// $XDG_DATA_DIRS/applications, whose "MimeType" lists
// "x-scheme-handler/mailto"; the "Default Applications", "Added
// Associations" and "Removed Associations" of the mimeapps.list files in
// $XDG_CONFIG_HOME, $XDG_CONFIG_DIRS and the application folders, the
// user's own first.

#include <filesystem>
#include <string>
#include <vector>

namespace pelx::utils {

inline constexpr const char* kMailtoScheme = "x-scheme-handler/mailto";

struct DesktopMailClient {
    std::string desktopId;  // "thunderbird.desktop"
    std::string name;       // the entry's Name
    bool isDefault = false;
};

// The mail programs, the default first, then by name. Entries that are
// hidden, not shown, or whose program is not installed are left out.
std::vector<DesktopMailClient> desktopMailClients();

// Makes the entry the user's default mail program (the user's mimeapps.list,
// written to a temporary file and renamed into place, other lines kept).
// False when the entry is not a mail program of this desktop or the file
// cannot be written.
bool setDefaultDesktopMailClient(const std::string& desktopId, std::string* error = nullptr);

}  // namespace pelx::utils
