// PCX pages and DCX containers.

#include "codecs.h"
#include "fuzzlimits.h"

using namespace pelx::imaging;

// Feeds the input to the PCX reader, directly or page by page from a DCX container, and encodes
// again what decodes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    std::vector<std::span<const uint8_t>> pages;
    if (detail::isDcx(bytes)) {
        if (detail::dcxPages(bytes, pages) != kSuccess)
            return 0;
        // Four pages limit the time one input can take.
        if (pages.size() > 4)
            pages.resize(4);
    } else {
        pages.push_back(bytes);
    }
    for (auto page : pages) {
        FileInfo info;
        // A bad page does not stop the later ones.
        if (detail::pcxInfo(page, info) != kSuccess || !fuzz::worthDecoding(info))
            continue;
        ImageRecord image;
        if (detail::pcxDecode(page, image, {}) == kSuccess) {
            std::vector<uint8_t> again;
            detail::pcxEncode(image, again, {});
        }
    }
    return 0;
}
