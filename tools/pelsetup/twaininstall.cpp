// Installing the TWAIN data source.

#include "twaininstall.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace pelx::setup {

// An empty PELX_TWAIN_DIR is treated like a missing one, so the folder is never an empty path.
fs::path defaultTwainFolder() {
    const char* env = std::getenv("PELX_TWAIN_DIR");
    return env && *env ? fs::path(env) : fs::path("/usr/local/lib/twain");
}

std::string installTwainSource(const TwainInstall& in, std::string* done) {
    // Root is asked for only when the folder is the built-in default. A folder chosen by option or
    // environment is simply tried, and a lack of rights shows up in the steps below.
    if (!in.folderGiven && geteuid() != 0)
        return "installing the TWAIN source into " + in.folder.string() +
               " needs root: run 'sudo pelsetup --twain' (or give --twain-dir DIR)";
    std::error_code ec;
    const fs::path shim = in.programDir / "pelx.ds";
    // canonical fails when the file does not exist, so ec doubles as the check for the library. It
    // also yields an absolute path without links, which is what gets recorded in pelsci03.path.
    const fs::path library = fs::canonical(in.programDir / "libpelsci03.so", ec);
    if (ec || !fs::is_regular_file(shim))
        return "the TWAIN source is not built in " + in.programDir.string() +
               " (pelx.ds and libpelsci03.so are needed)";
    const fs::path target = in.folder / "pelx";
    fs::create_directories(target, ec);
    if (ec)
        return "cannot make " + target.string() + ": " + ec.message();
    // Written under names the manager does not load, then renamed in place.
    const fs::path tmpShim = target / ".pelx-new";
    const fs::path tmpPath = target / ".path-new";
    fs::copy_file(shim, tmpShim, fs::copy_options::overwrite_existing, ec);
    if (ec)
        return "cannot write " + tmpShim.string() + ": " + ec.message();
    fs::permissions(tmpShim, fs::perms(0755), ec);
    {
        // The inner block closes the stream before the file is renamed.
        std::ofstream out(tmpPath, std::ios::trunc);
        out << library.string() << '\n';
        // Small writes sit in the stream's buffer, so a full disk may show only at the flush.
        if (!out.flush()) {
            fs::remove(tmpShim, ec);
            return "cannot write " + tmpPath.string();
        }
    }
    // The path file goes first, so that a new pelx.ds never appears without the library path
    // beside it. Both renames stay within one folder and replace an older file in a single step.
    fs::rename(tmpPath, target / "pelsci03.path", ec);
    if (!ec)
        fs::rename(tmpShim, target / "pelx.ds", ec);
    if (ec) {
        fs::remove(tmpShim, ec);
        fs::remove(tmpPath, ec);
        return "cannot install into " + target.string() + ": " + ec.message();
    }
    // The caller may pass null when it does not want the success message.
    if (done)
        *done =
            "TWAIN source installed: " + (target / "pelx.ds").string() + " -> " + library.string();
    return {};
}

}  // namespace pelx::setup
