// TIFF pages, and an existing TIFF file that a new page is added to.

#include "codecs.h"
#include "fuzzlimits.h"

using namespace pelx::imaging;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    FileInfo info;
    if (detail::tiffInfo(bytes, info, 1) != kSuccess) return 0;
    const int32_t pages = std::min(info.pageCount, 3);
    for (int32_t page = 1; page <= pages; ++page) {
        FileInfo pageInfo;
        if (detail::tiffInfo(bytes, pageInfo, page) != kSuccess || !fuzz::worthDecoding(pageInfo))
            continue;
        ImageRecord image;
        detail::tiffDecode(bytes, page, image, {});
    }
    // Appending and replacing pages edits the existing directories.
    ImageRecord small;
    allocateImage(small, 8, 8, 1);
    std::vector<uint8_t> out;
    detail::tiffEncode(small, kFormatTiffG4, 0, 2, bytes, out, {});
    return 0;
}
