/*
 * Composes a desktop entry and a shared-mime-info package as text and puts each on disk only where
 * no file stands yet. The per-user call resolves the directories from the environment and passes
 * them to the general installer, which hands both texts to writeNew, the entry first. The
 * application/x-pelx types and image/x-dcx appear in both texts and must stay spelled alike, or
 * the entry no longer matches the files the package names.
 */
#include "pelx/config/desktopentry.h"

#include <cstdlib>
#include <system_error>

#include "pelx/atomicfile.h"

namespace fs = std::filesystem;

namespace pelx::config {
namespace {

// An Exec argument, quoted as desktop entries want: inside double quotes a
// '"', '`', '$' and '\' take a backslash (itself escaped once more for the
// entry's string), and '%' is doubled.
std::string execArgument(const std::string& arg) {
    // The quotes keep a path with spaces as one argument. A '$' gets two backslashes: a$b becomes
    // "a\\$b".
    std::string out = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += "\\\\";
        // A single '%' would start a field code such as %f; 100% is written as 100%%.
        if (c == '%')
            out += '%';
        out += c;
    }
    return out + "\"";
}

bool writeNew(const fs::path& file, const std::string& text, bool* changed, std::string* error) {
    std::error_code ec;
    // An existing file counts as success and leaves *changed alone, so the caller has to clear
    // that flag beforehand.
    if (fs::exists(file, ec))
        return true;
    fs::create_directories(file.parent_path(), ec);
    if (!writeFileAtomically(file, text, error))
        return false;
    *changed = true;
    return true;
}

}  // namespace

fs::path userDataHome() {
    // A relative or empty XDG_DATA_HOME is ignored and HOME decides; without HOME the result is
    // /.local/share.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return data;
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/") / ".local" / "share";
}

std::string viewerDesktopEntry(const fs::path& programDir) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Image Viewer\n"
           "GenericName=Image Viewer\n"
           "Comment=View, annotate, print, fax and send scanned and faxed pages\n"
           "Exec=" +
           execArgument((programDir / "pelvwr03").string()) +
           " %f\n"
           "Icon=image-x-generic\n"
           "Terminal=false\n"
           "Categories=Graphics;Viewer;Scanning;\n"
           "MimeType=image/tiff;image/x-dcx;image/vnd.zbrush.pcx;image/x-pcx;image/bmp;"
           "image/x-bmp;image/jpeg;image/png;image/gif;application/x-pelx-annotation;"
           "application/x-pelx-coverpage;\n";
}

std::string viewerMimePackage() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"image/x-dcx\">\n"
           "    <comment>Multi-page PCX image</comment>\n"
           "    <glob pattern=\"*.dcx\"/>\n"
           "  </mime-type>\n"
           "  <mime-type type=\"application/x-pelx-annotation\">\n"
           "    <comment>Annotated image</comment>\n"
           "    <glob pattern=\"*.ann\"/>\n"
           "  </mime-type>\n"
           "  <mime-type type=\"application/x-pelx-coverpage\">\n"
           "    <comment>Fax cover page template</comment>\n"
           "    <glob pattern=\"*.cvr\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

bool installViewerDesktopEntry(const fs::path& programDir, const fs::path& dataHome, bool* changed,
                               std::string* error) {
    *changed = false;
    // A failure on the entry skips the package. If only the package fails, the result is false
    // while *changed is already true.
    return writeNew(dataHome / "applications" / "pelvwr03.desktop", viewerDesktopEntry(programDir),
                    changed, error) &&
           writeNew(dataHome / "mime" / "packages" / "pelx-viewer.xml", viewerMimePackage(),
                    changed, error);
}

bool installViewerDesktopEntryForUser(const fs::path& programDir, std::string* error) {
    const char* root = std::getenv("PELX_ROOT");
    if (root && *root)
        return true;
    bool changed = false;
    // The path is made absolute because it ends up in the Exec line, which is run later from some
    // other working directory.
    return installViewerDesktopEntry(fs::absolute(programDir), userDataHome(), &changed, error);
}

}  // namespace pelx::config
