/*
 * Loads viewer settings from an ini file and writes some of them back. Every setting is read
 * through readKey, which stores the default for a key without a value, so even a read can change
 * the file. Writing covers only the black and white view and the palette.
 */
#include "pelx/viewer/viewersettings.h"

#include <strings.h>

#include "pelx/config/prodconfig.h"
#include "pelx/profile.h"

namespace pelx::viewer {
namespace {

// The key's value; a missing (or empty) key gets its default written.
std::string readKey(const std::string& ini, const char* key, const char* def) {
    char buf[256] = {};
    if (GetIniString(kViewerSection, key, buf, sizeof buf, ini.c_str(), INI_FLAGS_RAW) > 0)
        return buf;
    WritePrivateProfileString(kViewerSection, key, def, ini.c_str());
    return def;
}

bool isTrue(const std::string& v) {
    // Case is ignored, but other spellings such as "1" or "yes" count as false.
    return strcasecmp(v.c_str(), "TRUE") == 0;
}

}  // namespace

// Counterpart of blackWhiteViewFromName: both fall back to Black, so an unknown view is saved as a
// name that reads back as kBwBlack.
const char* blackWhiteViewName(int view) {
    switch (view) {
        case kBwNormal:
            return "Normal";
        case kBwGray:
            return "Gray";
        default:
            return "Black";
    }
}

int blackWhiteViewFromName(const std::string& name) {
    if (strcasecmp(name.c_str(), "Gray") == 0)
        return kBwGray;
    if (strcasecmp(name.c_str(), "Normal") == 0)
        return kBwNormal;
    // Unrecognised text ends here, while a missing key arrives as "Gray", the default passed by
    // readViewerSettings.
    return kBwBlack;
}

ViewerSettings readViewerSettings(const std::string& ini) {
    ViewerSettings s;
    s.blackWhiteView = blackWhiteViewFromName(readKey(ini, "B&W Views", "Gray"));
    s.pu = isTrue(readKey(ini, "PU", "FALSE"));
    s.annotationToolsSticky = isTrue(readKey(ini, "Annotation Tools Sticky", "FALSE"));
    // Any text other than "Auto" selects 0, including the "Fixed" that writeViewerSettings stores.
    s.paletteMode = strcasecmp(readKey(ini, "Palette", "Auto").c_str(), "Auto") == 0 ? 1 : 0;
    s.thumbnailOrientation =
        strcasecmp(readKey(ini, "Thumbnail Orientation", "Horizontal").c_str(), "Horizontal") == 0
            ? 1
            : 0;
    return s;
}

void writeBlackWhiteView(const std::string& ini, int view) {
    WritePrivateProfileString(kViewerSection, "B&W Views", blackWhiteViewName(view), ini.c_str());
}

void writeViewerSettings(const std::string& ini, const ViewerSettings& s) {
    writeBlackWhiteView(ini, s.blackWhiteView);
    WritePrivateProfileString(kViewerSection, "Palette", s.paletteMode ? "Auto" : "Fixed",
                              ini.c_str());
    WritePrivateProfileString(nullptr, nullptr, nullptr, ini.c_str());  // flush
}

}  // namespace pelx::viewer
