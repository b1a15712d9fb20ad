// Per-application options.

#include "appoptions.h"

#include <strings.h>
#include <cstdlib>
#include <cstring>

#include "pelx/profile.h"

namespace pelx::twain {
namespace {

// Only the word TRUE, in any letter case, switches a flag on; "1" or "yes" reads as off. A result
// of length 0 also writes FALSE to the file, so reading options can change it.
bool readFlag(const std::string& ini, const std::string& section, const char* key) {
    char buf[32];
    const DWORD n = GetPrivateProfileString(section.c_str(), key, "", buf, sizeof buf, ini.c_str());
    if (n == 0) {
        WritePrivateProfileString(section.c_str(), key, "FALSE", ini.c_str());
        return false;
    }
    return strcasecmp(buf, "TRUE") == 0;
}

// Returns 0 to 32767, or -1 for the device's own size. Unlike readFlag() it never writes to the
// file.
short readSize(const std::string& ini, const std::string& section, const char* key) {
    char buf[32];
    GetPrivateProfileString(section.c_str(), key, "DEVICE", buf, sizeof buf, ini.c_str());
    if (strcasecmp(buf, "DEVICE") == 0)
        return -1;
    char* end = nullptr;
    const long v = std::strtol(buf, &end, 10);
    // end == buf means that no digits were found. Text after the digits is ignored, so "2550 dots"
    // gives 2550, and numbers too large for a short fall back to -1.
    if (end == buf || v < 0 || v > 32767)
        return -1;
    return static_cast<short>(v);
}

}  // namespace

std::string optionsSection(const TW_STR32& productName) {
    std::string name(productName, strnlen(productName, sizeof(TW_STR32)));
    for (char& c : name) {
        // Without the unsigned cast, bytes from 0x80 up could be negative where char is signed and
        // would be replaced as control characters. "Scan[1]" becomes "TWAIN.Scan_1_".
        const auto u = static_cast<unsigned char>(c);
        if (c == '[' || c == ']' || u < 0x20 || u == 0x7f)
            c = '_';
    }
    return "TWAIN." + name;
}

AppOptions readAppOptions(const std::string& ini, const std::string& section) {
    AppOptions o;
    o.allowDisable = readFlag(ini, section, "AllowDisable");
    o.modalUI = readFlag(ini, section, "ModalUI");
    o.allow5InPxfer = readFlag(ini, section, "Allow5InPxfer");
    o.invertGrayscale = readFlag(ini, section, "InvertGrayscale");
    o.physicalHeight = readSize(ini, section, "ICapPhysicalHeight");
    o.physicalWidth = readSize(ini, section, "ICapPhysicalWidth");
    return o;
}

void setStr32(TW_STR32& field, const std::string& text) {
    const std::size_t n = std::min(text.size(), sizeof(TW_STR32) - 1);
    // Clearing the whole field first supplies the terminator and leaves no bytes of an earlier,
    // longer text behind.
    std::memset(field, 0, sizeof(TW_STR32));
    std::memcpy(field, text.data(), n);
}

}  // namespace pelx::twain
