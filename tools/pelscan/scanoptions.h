#pragma once
// pelscan's command line.

#include <optional>
#include <string>
#include <vector>

#include "pelsci03.h"

namespace pelx::pelscan {

// Exit codes, one per kind of failure.
enum Exit : int {
    kExitOk = 0,
    kExitFailed = 1,         // an unexpected failure
    kExitUsage = 2,          // wrong command line
    kExitNotInstalled = 3,   // the product is not installed (run pelsetup)
    kExitNoDevice = 4,       // the device could not be reached
    kExitNotStarted = 5,     // the scan did not start
    kExitCancelled = 6,      // the scan was cancelled
    kExitScanFailed = 7,     // the scan ended without a page
    kExitTimeout = 8,        // no end of the scan within the time allowed
    kExitPageFile = 9,       // the page file could not be kept
    kExitOcrFailed = 10,     // the pages were kept but the text could not be recognised
    kExitNoPaper = 11,       // the feeder was empty
    kExitBusy = 12,          // the device stayed busy with another job
    kExitOffline = 13,       // the device went off-line or lost its connection
    kExitJammed = 14,        // the paper jammed in the feeder
    kExitDeviceFailed = 15,  // the device could not scan the page
};

struct Options {
    ScnParameters parameters{};
    std::string device;     // "", "sim" or "sane:NAME"
    std::string outputDir;  // "": the image directory
    int timeoutSeconds = 300;
    bool progress = true;      // a progress line when standard error is a terminal
    bool openDocument = true;  // --ocr: open the recognised document on the desktop
    bool dialog = false;       // choose the settings in the scan dialog first
    bool help = false;
};

// The parameters of a scan without options: 300 dpi colour, normal contrast,
// no automatic crop.
ScnParameters defaultParameters();

// Parses the arguments (without the program name). Empty with *error on a
// wrong command line.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string* error);

const char* usageText();

}  // namespace pelx::pelscan
