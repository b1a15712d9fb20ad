#pragma once
// Coded pages of one file, read one after the other through one open file.

#include <filesystem>

#include "memorytiff.h"
#include "pelx/imaging/pdfwriter.h"

namespace pelx::imaging::pdf {

class CodedPageSource {
public:
    explicit CodedPageSource(std::filesystem::path file);
    ~CodedPageSource();
    // As readCodedPage.
    int read(int32_t page, CodedImage& coded);

private:
    std::filesystem::path file_;
    bool probed_ = false;
    int probe_ = 0;
    bool jpeg_ = false;
    TiffHandle tiff_;
    int32_t directory_ = 0;  // the page the TIFF handle is on (1-based), 0 unknown
};

}  // namespace pelx::imaging::pdf
