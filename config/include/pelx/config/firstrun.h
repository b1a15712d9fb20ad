#pragma once
// First run: what an installer leaves behind. The data root with its image,
// document and cover-page folders, the product's ini files copied there, and
// the registry values the programs read (environment key, default device
// record pointing at the simulated device). Running it again changes nothing:
// existing values and files are kept.

#include <filesystem>
#include <string>
#include <vector>

#include "pelx/resmodule.h"

namespace pelx::config {

struct InstallOptions {
    // The data root; empty: pelx::dataRoot() ($PELX_ROOT or the user's data
    // directory). The registry of the data root in effect is written, so a
    // root given here also becomes $PELX_ROOT of the calling process.
    std::filesystem::path root;
    // Where the programs, libraries, resource modules and the shipped
    // "prodinfo.ini", device ini template and "PELX_910.INI" lie.
    std::filesystem::path programDir;
    // "Language" value; empty: the user's language when a resource module
    // for it is shipped, else "ENU".
    std::string language;
};

struct InstallReport {
    bool ok = false;
    std::string error;
    std::vector<std::string> changes;  // one line per thing created or written
};

InstallReport installProduct(const InstallOptions& options);

// TRUE when the registry holds the product's keys ("ProdIniFile" of the
// environment key names an existing file).
bool productInstalled();

// For programs at start: when the product's registry keys are missing, runs
// the first-run installation with the directory of `module` as program
// directory. True when the product is installed afterwards.
bool ensureProductInstalled(HINSTANCE module, std::string* error = nullptr);

// The names of the shipped files.
inline constexpr const char* kProductIniName = "prodinfo.ini";
inline constexpr const char* kPerProductIniName = "PELX_910.INI";
inline constexpr const char* kDeviceIniTemplateName = "pelxdev.ini";
// The simulated device installed as default device.
inline constexpr DWORD kSimulatedDeviceID = 1;

}  // namespace pelx::config
