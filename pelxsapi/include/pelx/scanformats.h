#pragma once
// How the library turns a client's parameters into what it tells the device:
// the scan parameter record, the colour setting (device object 153), the
// upload mode word and the page file's format.

#include <array>

#include "pelsci03.h"

#define PELSCI_CXX_API PELSCI03_EXPORT  // the name the headers have always used

namespace pelx::scan {

// 2 for 600 dpi, 4 for 1200 dpi, else 0: the device scans at 300 dpi and
// enlarges by this factor.
PELSCI_CXX_API WORD enlargementFactor(LONG xResolution);

PELSCI_CXX_API VDISCANPARMS makeScanParms(const ScnParameters& parameters);

// Nine signed 16-bit numbers, most significant byte first.
PELSCI_CXX_API std::array<BYTE, 18> colourSettingBytes();

// vdiUpDnCreate's mode word for a client.
PELSCI_CXX_API DWORD uploadModeWord(bool twainClient, LONG sessionMode);

struct FileFormat {
    const char* extension;
    WORD code;
};
PELSCI_CXX_API FileFormat chooseFileFormat(const ScnParameters& parameters, bool twainClient);

// The upload configuration for a page file.
PELSCI_CXX_API VDIUPLOADCFG makeUploadConfig(const char* path, WORD formatCode);

}  // namespace pelx::scan
