#pragma once
// What the sheets' screenshot programs share: a private data root and session
// with the product installed, and the pages of a sheet grabbed one by one.

#include <filesystem>
#include <initializer_list>
#include <string>

#include "pelx/resmodule.h"

class CDoxPropertySheet;

namespace pelx::sheets::testing {

class ShotRoot {
public:
    // Points the data root, session and box script at a fresh temporary
    // folder; make it before the Qt application.
    explicit ShotRoot(const std::string& prefix);
    ~ShotRoot();
    ShotRoot(const ShotRoot&) = delete;
    ShotRoot& operator=(const ShotRoot&) = delete;

    // Installs the product there and loads the property library's resource
    // module for the sheets; false when either fails.
    bool install();

private:
    std::filesystem::path temp_;
    HINSTANCE module_ = 0;
};

// Opens the sheet and saves each page as DIR/PREFIX-<name>SUFFIX.png.
void grabSheetPages(CDoxPropertySheet& sheet, const std::string& dir, const std::string& prefix,
                    std::initializer_list<const char*> names, const std::string& suffix);

}  // namespace pelx::sheets::testing
