// Blank-page detection: ink share of the inner page after edges and specks.

#include "pelx/imaging/blankpage.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

#include "effectbase.h"

namespace pelx::imaging {
namespace {

int32_t pixelsOf(double mm, int32_t dpi) {
    return int32_t(mm * (dpi > 0 ? dpi : 300) / 25.4 + 0.5);
}

struct Inner {
    int32_t left, top, width, height;
};

// Brightness of the inner page, row by row.
std::vector<uint8_t> brightness(const effects::Plane& plane, const Inner& in) {
    std::vector<uint8_t> out(std::size_t(in.width) * std::size_t(in.height));
    for (int32_t y = 0; y < in.height; ++y) {
        const uint8_t* row = plane.row(in.top + y);
        uint8_t* dst = out.data() + std::size_t(y) * std::size_t(in.width);
        for (int32_t x = 0; x < in.width; ++x) {
            const uint8_t* p = row + std::size_t(in.left + x) * std::size_t(plane.channels);
            dst[x] =
                plane.channels == 1 ? p[0] : uint8_t((p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000);
        }
    }
    return out;
}

// Paper darker than this is no blank sheet.
constexpr int kLightestInk = 160;

struct Paper {
    int level = 255;   // the paper's brightness
    double share = 0;  // of the pixels near it
};

// The paper is the brightness band that most pixels lie in; a band, since
// scanner noise spreads plain paper over several levels, and a single level
// of a flat picture could outnumber each of them.
Paper findPaper(const std::vector<uint8_t>& values, int halfBand) {
    std::array<uint64_t, 256> histogram{};
    for (uint8_t v : values)
        ++histogram[v];
    Paper paper;
    uint64_t best = 0;
    for (int centre = 0; centre < 256; ++centre) {
        uint64_t n = 0;
        for (int v = std::max(0, centre - halfBand); v <= std::min(255, centre + halfBand); ++v)
            n += histogram[std::size_t(v)];
        if (n > best || (n == best && centre > paper.level))
            best = n, paper.level = centre;
    }
    paper.share = double(best) / double(values.size());
    return paper;
}

}  // namespace

int detectBlankPage(const ImageRecord& image, BlankPageResult& result,
                    const BlankPageOptions& options) {
    result = {};
    if (int r = effects::checkTarget(image, nullptr); r != kSuccess)
        return r;
    if (options.maxInkFraction < 0 || options.sideMarginMm < 0 || options.topBottomMarginMm < 0 ||
        options.speckMm < 0 || options.inkContrast < 1 || options.inkContrast > 255)
        return kErrInvalidParameter;
    try {
        const int32_t mx =
            std::min(pixelsOf(options.sideMarginMm, image.xResolution), image.width / 4);
        const int32_t my =
            std::min(pixelsOf(options.topBottomMarginMm, image.yResolution), image.height / 4);
        const Inner in{mx, my, image.width - 2 * mx, image.height - 2 * my};
        if (in.width <= 0 || in.height <= 0) {
            result.blank = true;
            return kSuccess;
        }
        const std::vector<uint8_t> level = brightness(effects::toPlane(image), in);
        const Paper paper = findPaper(level, 8);
        // A page that is not mostly plain light paper (a full-page picture,
        // a dark scan) is kept as content, whatever its ink.
        if (paper.share < 0.5 || paper.level < kLightestInk) {
            result.inkFraction = 1.0;
            return kSuccess;
        }
        const int inkBelow = paper.level - options.inkContrast;
        std::vector<uint8_t> ink(level.size());
        for (std::size_t i = 0; i < level.size(); ++i)
            ink[i] = level[i] < inkBelow;

        // Groups of ink (8-connected), each measured by its box.
        const int32_t speckW = pixelsOf(options.speckMm, image.xResolution);
        const int32_t speckH = pixelsOf(options.speckMm, image.yResolution);
        uint64_t inkPixels = 0;
        std::vector<std::size_t> stack;
        for (std::size_t start = 0; start < ink.size(); ++start) {
            if (!ink[start])
                continue;
            ink[start] = 0;
            stack.assign(1, start);
            uint64_t count = 0;
            int32_t x0 = in.width, y0 = in.height, x1 = -1, y1 = -1;
            while (!stack.empty()) {
                const std::size_t i = stack.back();
                stack.pop_back();
                ++count;
                const int32_t x = int32_t(i % std::size_t(in.width));
                const int32_t y = int32_t(i / std::size_t(in.width));
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx) {
                        const int32_t nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= in.width || ny >= in.height)
                            continue;
                        const std::size_t n =
                            std::size_t(ny) * std::size_t(in.width) + std::size_t(nx);
                        if (ink[n]) {
                            ink[n] = 0;
                            stack.push_back(n);
                        }
                    }
            }
            if (x1 - x0 < speckW && y1 - y0 < speckH)
                ++result.specks;
            else
                inkPixels += count;
        }
        result.inkFraction = double(inkPixels) / (double(in.width) * double(in.height));
        result.blank = result.inkFraction < options.maxInkFraction;
        return kSuccess;
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

}  // namespace pelx::imaging
