#pragma once
// The viewer's desktop entry: what a file manager's "Open with" lists for
// the image files, annotation files and cover pages the viewer opens, and
// the MIME types of the product's own files.

#include <filesystem>
#include <string>

namespace pelx::config {

// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path userDataHome();
// The entry's text for the viewer in `programDir`.
std::string viewerDesktopEntry(const std::filesystem::path& programDir);
// The shared-mime-info package naming DCX, annotation and cover-page files.
std::string viewerMimePackage();
// Writes "applications/pelvwr03.desktop" and "mime/packages/pelx-viewer.xml"
// under `dataHome` unless they exist (the user's own copies stay). *changed
// tells whether anything was written; false with *error when it cannot be.
bool installViewerDesktopEntry(const std::filesystem::path& programDir,
                               const std::filesystem::path& dataHome, bool* changed,
                               std::string* error);
// The same for the user's own desktop, only when the data root is the
// user's own (no $PELX_ROOT): installations for tests leave it alone.
bool installViewerDesktopEntryForUser(const std::filesystem::path& programDir, std::string* error);

}  // namespace pelx::config
