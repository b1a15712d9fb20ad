// pelsetup: what an installer does on first run. Creates the data root (its
// image, document and cover-page folders), copies the product's ini files
// there and writes the registry values the programs read. Only what is
// missing is made: a second run changes nothing.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "autostart.h"
#include "pelx/config/desktopentry.h"
#include "pelx/config/firstrun.h"
#include "pelx/module.h"
#include "pelx/sessiondir.h"
#include "twaininstall.h"

namespace {

// Lists each option with its default. It goes to stdout for --help and after an unknown argument
// alike, while the line naming that argument goes to stderr.
void usage() {
    std::puts(
        "usage: pelsetup [--root DIR] [--program-dir DIR] [--language LNG] [--no-autostart] "
        "[--quiet]\n"
        "  --root DIR         data root to install into (default: $PELX_ROOT, else the\n"
        "                     user's data directory)\n"
        "  --program-dir DIR  where the programs and the shipped prodinfo.ini lie\n"
        "                     (default: the folder of pelsetup)\n"
        "  --language LNG     language of the resource modules (default: the user's\n"
        "                     when shipped, else ENU)\n"
        "  --twain            install the TWAIN source for TWAIN applications instead\n"
        "                     (as root, into /usr/local/lib/twain)\n"
        "  --twain-dir DIR    the source manager's folder (default: $PELX_TWAIN_DIR,\n"
        "                     else /usr/local/lib/twain)\n"
        "  --no-autostart     no autostart entry for the start program (it is made\n"
        "                     only for the user's own data root)");
}

}  // namespace

// Parses the arguments, then takes one of two routes: with --twain only the TWAIN source is
// installed, otherwise the product itself, then the autostart entry, then the viewer's desktop
// entry. The first step that fails ends the run and leaves the earlier ones in place. The exit
// status is 0 on success or --help, 1 when a step fails and 2 for a bad argument.
int main(int argc, char** argv) {
    pelx::config::InstallOptions options;
    bool quiet = false;
    bool twain = false;
    bool autostart = true;
    pelx::setup::TwainInstall twainInstall;
    twainInstall.folder = pelx::setup::defaultTwainFolder();
    const char* twainEnv = std::getenv("PELX_TWAIN_DIR");
    // A non-empty variable counts as an explicit choice of folder, just as --twain-dir does, and
    // so lifts the root check in installTwainSource. An empty one counts as unset, which matches
    // defaultTwainFolder.
    twainInstall.folderGiven = twainEnv && *twainEnv;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Guards the ++i below from running past the end. An option that lacks its value fails its
        // own test and falls through to the last branch: "pelsetup --root" ends as an unknown
        // argument with status 2.
        const bool hasValue = i + 1 < argc;
        if (arg == "--root" && hasValue)
            options.root = argv[++i];
        else if (arg == "--program-dir" && hasValue)
            options.programDir = argv[++i];
        else if (arg == "--language" && hasValue)
            options.language = argv[++i];
        else if (arg == "--quiet")
            quiet = true;
        else if (arg == "--twain")
            twain = true;
        else if (arg == "--no-autostart")
            autostart = false;
        else if (arg == "--twain-dir" && hasValue) {
            // Overrides the folder taken from the environment. The flag must be set along with it,
            // or a user who is not root would be turned away even for a folder of their own.
            twainInstall.folder = argv[++i];
            twainInstall.folderGiven = true;
        } else if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else {
            std::fprintf(stderr, "pelsetup: unknown argument %s\n", arg.c_str());
            usage();
            return 2;
        }
    }
    // This route returns before installProduct, so a run with --twain touches neither the data
    // root nor the desktop entries, and --root, --language and --no-autostart have no effect on
    // it.
    if (twain) {
        // /proc/self/exe is Linux's link to the running program. Resolving it gives the folder
        // pelsetup really lies in, even when it was started through PATH or a symbolic link.
        twainInstall.programDir = options.programDir.empty()
                                      ? std::filesystem::canonical("/proc/self/exe").parent_path()
                                      : std::filesystem::path(options.programDir);
        std::string done;
        // The result is the error text, so an empty string means success, and only then is "done"
        // worth printing.
        const std::string error = pelx::setup::installTwainSource(twainInstall, &done);
        if (!error.empty()) {
            std::fprintf(stderr, "pelsetup: %s\n", error.c_str());
            return 1;
        }
        if (!quiet)
            std::printf("%s\n", done.c_str());
        return 0;
    }
    const pelx::config::InstallReport report = pelx::config::installProduct(options);
    // The changes are printed before the failure check, so a run that stops halfway still tells
    // what it had made by then. "nothing to change" needs both success and an empty list.
    if (!quiet) {
        for (const auto& line : report.changes)
            std::printf("%s\n", line.c_str());
        if (report.ok && report.changes.empty())
            std::printf("nothing to change\n");
    }
    if (!report.ok) {
        std::fprintf(stderr, "pelsetup: %s\n", report.error.c_str());
        return 1;
    }
    // The start program at login, for the user's own data root only: an
    // installation into another root (tests, trials) leaves the desktop alone.
    const char* rootVar = std::getenv("PELX_ROOT");
    // Either way of naming another root, the option or a non-empty PELX_ROOT, skips the entry.
    // With PELX_ROOT=/tmp/trial nothing is written to the autostart folder, while an empty
    // PELX_ROOT counts as unset.
    if (autostart && options.root.empty() && !(rootVar && *rootVar)) {
        const auto programDir =
            options.programDir.empty() ? pelx::executablePath()->parent_path() : options.programDir;
        bool changed = false;
        std::string error;
        // The path is made absolute because the Exec line is used at login, from another working
        // directory. Run in /work, "--program-dir build" must be stored as /work/build/pelstr03.
        if (!pelx::setup::installAutostartEntry(std::filesystem::absolute(programDir), &changed,
                                                &error)) {
            std::fprintf(stderr, "pelsetup: autostart entry: %s\n", error.c_str());
            return 1;
        }
        // "changed" stays false when an entry was already there, so a second run prints nothing
        // here.
        if (changed && !quiet)
            std::printf("autostart entry %s\n",
                        (pelx::setup::autostartDir() / "pelstr03.desktop").c_str());
    }
    // The viewer in the desktop's "Open with", for the user's own data root.
    std::string desktopError;
    if (!pelx::config::installViewerDesktopEntryForUser(
            options.programDir.empty() ? std::filesystem::canonical("/proc/self/exe").parent_path()
                                       : std::filesystem::path(options.programDir),
            &desktopError)) {
        std::fprintf(stderr, "pelsetup: viewer desktop entry: %s\n", desktopError.c_str());
        return 1;
    }
    if (!quiet)
        std::printf("product installed in %s\n", pelx::dataRoot().c_str());
    return 0;
}
