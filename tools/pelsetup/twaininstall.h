#pragma once
// Installing the TWAIN data source where the source manager looks for it:
// <folder>/pelx/pelx.ds (a regular file, never a link: the manager skips
// links) and beside it "pelsci03.path", the scan library it loads.

#include <filesystem>
#include <string>

namespace pelx::setup {

// The manager's folder: $PELX_TWAIN_DIR when set, else /usr/local/lib/twain.
std::filesystem::path defaultTwainFolder();

struct TwainInstall {
    std::filesystem::path folder;      // the manager's folder
    std::filesystem::path programDir;  // where pelx.ds and libpelsci03.so were built or installed
    bool folderGiven = false;          // an explicit folder needs no root
};

// Empty on success, else what went wrong, said for the user.
std::string installTwainSource(const TwainInstall& install, std::string* done);

}  // namespace pelx::setup
