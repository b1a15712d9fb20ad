/*
 * Maps between file extensions, type codes and positions in the save dialog's filter list, and
 * chooses how an image of a given depth is written in a format. The type and filter lookups use
 * fixed tables or switches and answer kTypeUnknown for what they do not hold. For saving,
 * saveChoiceFor picks a depth the format allows, through pickDepth where there are several to
 * choose from. Nothing here keeps state between calls.
 */
#include "pelx/viewer/doctypes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>
#include <string>

namespace pelx::viewer {
namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast matters: tolower is undefined for negative values, which a plain char above 127 can
    // have.
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The largest allowed depth not above the image's, else the smallest allowed.
int pickDepth(std::initializer_list<int> allowed, int bpp) {
    // 0 marks that no allowed depth fits under the image's. From 1, 4, 8 and 24, a 16-bit image
    // gets 8; from 8 and 24, a 1-bit image gets 8, the smallest.
    int best = 0;
    for (int d : allowed)
        if (d <= bpp)
            best = std::max(best, d);
    return best ? best : *std::min_element(allowed.begin(), allowed.end());
}

}  // namespace

int typeFromExtension(std::string_view path) {
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return kTypeUnknown;
    static const std::array<std::pair<std::string_view, int>, 11> table{{
        {"cvr", kTypeCoverPage},
        {"ann", kTypeAnnotation},
        {"pcx", kTypePcx},
        {"gif", kTypeGif},
        {"tif", kTypeTiff},
        {"bmp", kTypeBmp},
        {"jpg", kTypeJpeg},
        {"fpx", kTypeFpx},
        {"pcd", kTypePhotoCd},
        {"dcx", kTypeMultiPcx},
        {"pdf", kTypePdf},
    }};
    // The comparison takes the whole extension after the last dot, so "tiff" is not found although
    // "tif" is.
    const std::string ext = lower(path.substr(dot + 1));
    for (const auto& [name, code] : table)
        if (ext == name)
            return code;
    return kTypeUnknown;
}

SaveChoice saveChoiceFor(int f, int bpp, bool greyScale) {
    SaveChoice c;
    c.supported = true;
    c.writeFormat = f;
    if (f == 1 || f == 14 || f == 56 || f == 103) {
        c.bitsPerPixel = pickDepth({1, 4, 8, 24}, bpp);
        // 103 shares the depths of format 1 and is also written as 1.
        if (f == 103)
            c.writeFormat = 1;
    } else if (f == 2) {
        c.bitsPerPixel = 8;
        c.convertTo8 = bpp != 8;
    } else if (f == 3) {
        c.bitsPerPixel = pickDepth({1, 4, 8, 16, 24}, bpp);
        // The write format follows the chosen depth: a 1-bit page asked for as 3 goes out as 29.
        if (c.bitsPerPixel == 1)
            c.writeFormat = 29;
    } else if (f == 4) {
        c.bitsPerPixel = pickDepth({8, 16, 24, 32}, bpp);
    } else if (f == 6) {
        c.bitsPerPixel = pickDepth({1, 4, 8, 16, 24, 32}, bpp);
    } else if (f == 10 || f == 80) {
        // Up to 8 bits, a grey image stays at 8 and others rise to 24, so a 4-bit colour image
        // becomes 24-bit. Deeper images get 24 even when grey.
        c.bitsPerPixel = bpp <= 8 ? (greyScale ? 8 : 24) : 24;
        c.quality = f == 10 ? 25 : 0;
    } else if (f == 11) {
        c.bitsPerPixel = 24;
        c.quality = 25;
    } else if (f == 15) {
        c.bitsPerPixel = pickDepth({8, 24}, bpp);
    } else if (f == 16) {
        c.bitsPerPixel = 8;
    } else if (f == 17) {
        c.bitsPerPixel = pickDepth({1, 8, 16, 24}, bpp);
    } else if (f >= 20 && f <= 24) {
        c.bitsPerPixel = 24;
        c.quality = 2;
    } else if ((f >= 25 && f <= 29) || (f >= 50 && f <= 54)) {
        c.bitsPerPixel = 1;
    } else if (f == 55) {
        c.bitsPerPixel = pickDepth({1, 8, 16, 24, 32}, bpp);
    } else {
        // A fresh SaveChoice drops the supported flag and write format set above, so an unlisted
        // format leaves no trace of them.
        return SaveChoice{};
    }
    return c;
}

bool holdsSeveralPages(int f) {
    return f == kTypeTiff || f == kTypePdf || f == 4 || f == 17 || (f >= 26 && f <= 29) ||
           f == 56 || f == kTypeMultiPcx;
}

int initialFilterIndex(int type, int pages) {
    switch (type) {
        case kTypePcx:
            return pages > 1 ? 4 : 5;
        case kTypeGif:
            return 7;
        case kTypeTiff:
        case 17:
            return 2;
        case kTypeBmp:
            return 3;
        case kTypeJpeg:
            return 6;
        case kTypeFpx:
            return 8;
        case kTypeCoverPage:
            return 1;
        default:
            return 9;
    }
}

int typeFromFilterIndex(int index, int pages) {
    static const int onePage[8] = {kTypeCoverPage, kTypeTiff, kTypeBmp, kTypeMultiPcx,
                                   kTypePcx,       kTypeJpeg, kTypeGif, kTypeFpx};
    static const int morePages[8] = {kTypeTiff, kTypeMultiPcx, kTypePcx, kTypeMultiPcx,
                                     kTypePcx,  kTypeJpeg,     kTypeGif, kTypeFpx};
    // Positions count from 1. Outside 1 to 8 the answer is kTypeUnknown, which makes
    // typeFromSaveAs fall back on the extension.
    if (index < 1 || index > 8)
        return kTypeUnknown;
    // The same position can mean different types: 1 is a cover page for a single page but TIFF for
    // several.
    return (pages > 1 ? morePages : onePage)[index - 1];
}

}  // namespace pelx::viewer
