// Version strings of program files.

#include "pelx/utils/fileservices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)pelx::utils::versionStringFromImage(std::span(data, size), "FileVersion");
    return 0;
}
