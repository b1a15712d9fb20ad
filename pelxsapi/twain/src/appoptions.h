#pragma once
// The per-application options: section "TWAIN." + the application's product
// name in the product ini file.

#include <string>

#include "pelx/twain/twaintypes.h"

namespace pelx::twain {

// The section name for an application's ProductName (read up to its 34
// bytes even when unterminated). '[', ']' and control characters become '_'
// so that no name reaches into another section or line.
std::string optionsSection(const TW_STR32& productName);

struct AppOptions {
    bool allowDisable = false;
    bool modalUI = false;
    bool allow5InPxfer = false;
    bool invertGrayscale = false;
    short physicalHeight = -1;  // -1: the device's
    short physicalWidth = -1;
};

// Reads the options; each missing flag is written back as "FALSE".
AppOptions readAppOptions(const std::string& iniPath, const std::string& section);

// Copies text into a TW_STR32, cut to 33 characters and terminated.
void setStr32(TW_STR32& field, const std::string& text);

}  // namespace pelx::twain
