/*
 * Turns the ScanToEmail section of an ini file into scan parameters. Missing keys and an empty
 * path take defaults, so the result is complete even without a file: 24 bits per pixel, 150 dpi,
 * contrast 50, compression 4 and crop mode 1. The bit depth is settled before the resolution,
 * which depends on it.
 */
#include "emailparameters.h"

#include "pelx/profile.h"

namespace pelx::start {
namespace {

constexpr const char* kSection = "ScanToEmail";

int readInt(const std::string& ini, const char* key, int def) {
    if (ini.empty())
        return def;
    // The call returns an unsigned number; the cast brings back a default of -1.
    return static_cast<int>(GetPrivateProfileInt(kSection, key, def, ini.c_str()));
}

LONG resolution(int index, LONG bitsPerPixel) {
    static constexpr LONG kDpi[] = {75, 100, 150, 200, 300};
    // Tested before the shift below, which would turn -1 into index 1, 100 dpi.
    if (index == -1)  // the key is missing
        return 150;
    // At 1 bit the index counts from 150 dpi: 0 gives 150, 2 gives 300, and 3 becomes 5 and falls
    // back to 150.
    if (bitsPerPixel == 1)
        index += 2;
    return index >= 0 && index <= 4 ? kDpi[index] : 150;
}

}  // namespace

ScnParameters emailScanParameters(const std::string& ini) {
    ScnParameters p{};
    switch (readInt(ini, "ImageType", 2)) {
        case 0:
            p.BitsPerPixel = 1, p.DataType = 5;
            break;
        case 1:
            p.BitsPerPixel = 8, p.DataType = 6;
            break;
        default:
            p.BitsPerPixel = 24, p.DataType = 6;
            break;
    }
    p.XResolution = p.YResolution = resolution(readInt(ini, "Resolution", -1), p.BitsPerPixel);
    const int brightness = readInt(ini, "Brightness", 2);
    p.Contrast = brightness >= 0 && brightness <= 4 ? brightness * 25 : 50;
    switch (readInt(ini, "Compression", 1)) {
        case 0:
            p.Compression = 39;
            break;
        case 1:
            p.Compression = 4;
            break;
        case 2:
            p.Compression = 1;
            break;
        default:
            p.Compression = 0;
            break;
    }
    p.CropMode = readInt(ini, "Crop", 1) == 0 ? 2 : 1;
    p.Scale = 100;
    p.OcrScan = 0;
    p.ScanMode = 0;
    return p;
}

}  // namespace pelx::start
