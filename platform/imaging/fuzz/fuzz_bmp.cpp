// Windows and OS/2 bitmaps, as files and as packed bitmaps in memory.

#include <cstdlib>

#include "codecs.h"
#include "fuzzlimits.h"

using namespace pelx::imaging;

namespace {

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

// Size a packed bitmap's header claims, read without the kit.
bool smallDib(std::span<const uint8_t> b) {
    if (b.size() < 16)
        return true;
    uint64_t w, h;
    if (le32(b.data()) == 12) {
        w = b[4] | b[5] << 8;
        h = b[6] | b[7] << 8;
    } else {
        w = uint64_t(std::llabs(int32_t(le32(b.data() + 4))));
        h = uint64_t(std::llabs(int32_t(le32(b.data() + 8))));
    }
    return w * h <= 4u * 1024 * 1024;
}

bool hasFileHeader(std::span<const uint8_t> b) {
    return b.size() >= 14 && b[0] == 'B' && b[1] == 'M';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    FileInfo info;
    if (detail::bmpInfo(bytes, info) == kSuccess && fuzz::worthDecoding(info)) {
        ImageRecord image;
        detail::bmpDecode(bytes, image, {});
    }
    // The whole input as programs' bitmaps and resources are read (a file or a
    // packed bitmap).
    {
        ImageRecord image;
        int32_t colours = 0;
        if (smallDib(hasFileHeader(bytes) ? bytes.subspan(14) : bytes))
            fromBitmap(bytes, image, &colours);
    }
    // The bytes after a file header as a packed bitmap, as scans arrive in memory.
    if (size > 14) {
        auto dib = bytes.subspan(14);
        ImageRecord image;
        if (smallDib(dib) && fromPackedDib(dib, image) == kSuccess) {
            std::vector<uint8_t> again;
            toPackedDib(image, again);
        }
    }
    return 0;
}
