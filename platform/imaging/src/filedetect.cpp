/*
 * Recognises a file's format from its leading bytes alone, trying fixed signatures first and the
 * loosest test last.
 */
#include <algorithm>
#include <cstring>

#include "pelx/imaging/fileio.h"

namespace pelx::imaging {
namespace {

bool startsWith(std::span<const uint8_t> head, const char* magic, size_t n, size_t at = 0) {
    return head.size() >= at + n && std::memcmp(head.data() + at, magic, n) == 0;
}

}  // namespace

int32_t detectFormat(std::span<const uint8_t> head) {
    if (startsWith(head, "\xB1\x68\xDE\x3A", 4)) return kFormatDcx;
    if (startsWith(head, "BM", 2)) return kFormatBmp;
    // Lengths are passed explicitly because these signatures contain zero bytes. The + forms are
    // BigTIFF.
    if (startsWith(head, "II*\0", 4) || startsWith(head, "MM\0*", 4) ||
        startsWith(head, "II+\0", 4) || startsWith(head, "MM\0+", 4))
        return kFormatTiff;
    if (startsWith(head, "\xFF\xD8\xFF", 3)) return kFormatJpeg;
    if (startsWith(head, "\x89PNG\r\n\x1A\n", 8)) return kFormatPng;
    if (startsWith(head, "GIF87a", 6) || startsWith(head, "GIF89a", 6)) return kFormatGif;
    if (startsWith(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) return kFormatFpx;
    // This signature sits 2048 bytes in, so a head shorter than 2055 bytes cannot match.
    if (startsWith(head, "PCD_IPI", 7, 0x800)) return kFormatPhotoCd;
    // One byte is a weak signature, so a full 128-byte header and plausible second and third bytes
    // are required too.
    if (head.size() >= 128 && head[0] == 0x0A && head[1] <= 5 && head[1] != 1 && head[2] <= 1)
        return kFormatPcx;
    return kFormatUnknown;
}

}  // namespace pelx::imaging
