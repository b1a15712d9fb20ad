/*
 * Reads and writes one folder per key in the product ini, falling back to the image folder when
 * nothing usable is stored.
 */
#include "pelx/prop/choosefile.h"

#include <filesystem>

#include "pelx/profile.h"

namespace pelx::prop {

std::string initialFolder(const std::string& productIni, const char* key,
                          const std::string& imageDir) {
    char folder[260] = {};
    if (!productIni.empty())
        GetPrivateProfileString("Software Settings", key, kNoFolder, folder, sizeof folder,
                                productIni.c_str());
    const std::string remembered = folder;
    // The buffer stays empty without an ini path; a missing key yields the marker kNoFolder.
    if (remembered.empty() || remembered == kNoFolder)
        return imageDir;
    return remembered;
}

bool rememberFolder(const std::string& productIni, const char* key, const std::string& file) {
    if (productIni.empty() || file.empty())
        return false;
    // "/home/a/fax.tif" is stored as "/home/a". A bare file name stores an empty folder, which
    // initialFolder() treats as no choice.
    const std::string folder = std::filesystem::path(file).parent_path().string();
    return WritePrivateProfileString("Software Settings", key, folder.c_str(),
                                     productIni.c_str()) != 0;
}

}  // namespace pelx::prop
