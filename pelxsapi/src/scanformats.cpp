// Records and choices handed to the device for a scan.

#include "pelx/scanformats.h"

#include <cstring>

#include "pelx/textbuffer.h"

namespace pelx::scan {

// Translates a client's ScnParameters into what the device layer takes: scan record, colour bytes,
// upload mode, file format and upload configuration. enlargementFactor holds the rule for high
// resolutions: 600 and 1200 dpi are scanned at 300 and enlarged 2 or 4 times, and 0 means no
// enlargement. makeScanParms and chooseFileFormat both rely on it. The functions keep no state, so
// their order does not matter.
WORD enlargementFactor(LONG xResolution) {
    if (xResolution == 600)
        return 2;
    if (xResolution == 1200)
        return 4;
    return 0;
}

VDISCANPARMS makeScanParms(const ScnParameters& p) {
    VDISCANPARMS r{};
    r.wSize = sizeof r;
    r.wBitsPerPixel = static_cast<WORD>(p.BitsPerPixel);
    const WORD enlarge = enlargementFactor(p.XResolution);
    r.wResolution = enlarge ? WORD{300} : static_cast<WORD>(p.XResolution);
    r.wContrast = static_cast<WORD>(p.Contrast);
    r.wCompression = static_cast<WORD>(p.Compression);
    r.wEnlarge = enlarge;
    // The device counts the other way round: CropMode 0 becomes 2, 1 stays 1, and the rest become
    // 0.
    r.dwCrop = p.CropMode == 0 ? 2 : p.CropMode == 1 ? 1 : 0;
    r.dwOcrScan = static_cast<DWORD>(p.OcrScan);
    r.dwScanMode = p.ScanMode >= 0 && p.ScanMode <= 3 ? static_cast<DWORD>(p.ScanMode) : 0;
    return r;
}

std::array<BYTE, 18> colourSettingBytes() {
    constexpr int16_t values[9] = {320, -28, -50, -42, 357, -40, 2, -106, 351};
    std::array<BYTE, 18> out{};
    for (int i = 0; i < 9; ++i) {
        // Goes through uint16_t so that negative values split into their two's complement bytes,
        // high byte first: -28 is 0xFFE4 and gives FF, E4.
        const auto v = static_cast<uint16_t>(values[i]);
        out[2 * i] = static_cast<BYTE>(v >> 8);
        out[2 * i + 1] = static_cast<BYTE>(v & 0xFF);
    }
    return out;
}

DWORD uploadModeWord(bool twainClient, LONG sessionMode) {
    // The two parts share no bits, so the OR acts as a sum: a TWAIN client in session mode 1 gets
    // 0x159D, another client in another mode 0x150E.
    return (twainClient ? 5u : 6u) | (sessionMode == 1 ? 0x1598u : 0x1508u);
}

FileFormat chooseFileFormat(const ScnParameters& p, bool twainClient) {
    // Tested first, so a TWAIN client gets bmp whatever its depth or resolution.
    if (twainClient)
        return {"bmp", VDI_FORMAT_BMP};
    if (p.BitsPerPixel == 1)
        return p.OcrScan ? FileFormat{"tif", VDI_FORMAT_TIFF} : FileFormat{"dcx", VDI_FORMAT_DCX};
    if (enlargementFactor(p.XResolution) != 0)
        return {"jpg", VDI_FORMAT_JPEG};
    return {"bmp", VDI_FORMAT_BMP};
}

VDIUPLOADCFG makeUploadConfig(const char* path, WORD formatCode) {
    VDIUPLOADCFG c{};
    pelx::copyField(path ? path : "", c.szPath, sizeof c.szPath);
    // dcx holds many pages in one file, hence 500; the other formats take one page per file.
    c.wPageCount = formatCode == VDI_FORMAT_DCX ? 500 : 1;
    c.wReserved = 0;
    c.wFormat = formatCode;
    return c;
}

}  // namespace pelx::scan
