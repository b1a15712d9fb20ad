/*
 * Computes how a page lands on paper: the paper code, the printed size in printer pixels, the
 * shrink that makes it fit, and the order of the pages. placePage takes a size such as printedSize
 * returns, applies overflowPercent to both axes and keeps its decision in a ShrinkState, which the
 * caller passes on from page to page.
 */
#include "pelx/viewer/printlayout.h"

#include <algorithm>

namespace pelx::viewer {

int paperCodeFromDevice(bool readOk, int type, int32_t value) {
    if (!readOk || type != 1)
        return kPaperLetter;
    switch (value) {
        case 3:
            return kPaperLegal;
        case 26:
            return kPaperA4;
        default:
            return kPaperLetter;
    }
}

PrintSize printedSize(int width, int height, int xDpi, int yDpi, int printerXDpi, int printerYDpi) {
    if (xDpi <= 0 || yDpi <= 0 || printerXDpi <= 0 || printerYDpi <= 0)
        return {width, height};
    const auto scale = [](int pixels, int to, int from) {
        // Half the divisor rounds to nearest: 1700 pixels at 200 dpi on a 600 dpi printer give
        // 5100. The product can exceed 32 bits.
        return static_cast<int>((int64_t(pixels) * to + from / 2) / from);
    };
    return {scale(width, printerXDpi, xDpi), scale(height, printerYDpi, yDpi)};
}

int overflowPercent(int printed, int printable) {
    if (printed <= 0 || printed <= printable)
        return 0;
    const int64_t over = int64_t(printed) - std::max(printable, 0);
    // Rounded up so that the shrunk size fits: 5100 on 4900 is 3.92% too much, taken as 4, and 96%
    // of 5100 is 4896.
    return static_cast<int>((over * 100 + printed - 1) / printed);
}

PagePlacement placePage(PrintSize printed, PrintSize area, ShrinkState& state, bool keepShrinking,
                        bool preview, const std::function<bool()>& ask) {
    PagePlacement out;
    out.size = printed;
    const int percent = std::max(overflowPercent(printed.width, area.width),
                                 overflowPercent(printed.height, area.height));
    if (percent == 0)
        return out;
    if (state.askShrink && percent > kShrinkQuestionPercent) {
        if (!keepShrinking && !preview) {
            out.asked = true;
            // A missing callback counts as a no.
            if (!(ask && ask()))
                state.shrink = false;
        }
        // Cleared even when the question was skipped, so later pages follow the same choice
        // unasked.
        state.askShrink = false;
    }
    if (!state.shrink)
        return out;
    out.shrinkPercent = percent;
    out.size.width = static_cast<int>(int64_t(printed.width) * (100 - percent) / 100);
    out.size.height = static_cast<int>(int64_t(printed.height) * (100 - percent) / 100);
    return out;
}

std::vector<unsigned> jobPages(unsigned from, unsigned to, unsigned pageCount) {
    std::vector<unsigned> out;
    if (pageCount == 0)
        return out;
    const auto clamp = [&](unsigned p) { return std::clamp(p, 1u, pageCount); };
    if (to == kNoPageLimit || to == 0)
        to = pageCount;
    from = clamp(from);
    to = clamp(to);
    // A start above the end gives the pages backwards: 9 to 2 of 4 pages gives 4, 3, 2.
    if (from <= to)
        for (unsigned p = from; p <= to; ++p)
            out.push_back(p);
    else
        for (unsigned p = from; p >= to; --p)
            out.push_back(p);
    return out;
}

}  // namespace pelx::viewer
