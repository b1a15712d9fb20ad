// JPEG, PNG and GIF through the kit's wrappers around Qt's readers.

#include "codecs.h"
#include "fuzzlimits.h"

using namespace pelx::imaging;

// Lets through inputs detected as JPEG, PNG or GIF and decodes one page if the header passes the
// size check.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    const int32_t format = detectFormat(bytes);
    if (format != kFormatJpeg && format != kFormatPng && format != kFormatGif)
        return 0;
    FileInfo info;
    if (detail::qtInfo(bytes, format, info, 1) != kSuccess || !fuzz::worthDecoding(info))
        return 0;
    ImageRecord image;
    // Takes the second page where there is one.
    detail::qtDecode(bytes, format, std::min(info.pageCount, 2), image);
    return 0;
}
