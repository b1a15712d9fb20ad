// Bitmaps with and without a file header, OS/2 and Windows headers.

#include "pelx/utils/dibitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto dib = pelx::utils::decodeDib(std::span(data, size));
    if (dib) (void)pelx::utils::paletteForDib(*dib, nullptr);
    return 0;
}
