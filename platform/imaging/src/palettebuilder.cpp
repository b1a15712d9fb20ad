/*
 * Chooses a palette of limited size for an image. A first pass collects exact colours and stops as
 * soon as there are too many; if they fit, they become the palette. Otherwise a second pass counts
 * pixels per 15-bit key and sums their full channel values. One box holding all used keys is then
 * split repeatedly along its longest channel, and each final box contributes its average colour.
 */
#include "palettebuilder.h"

#include <algorithm>
#include <unordered_set>

#include "pixelops.h"

namespace pelx::imaging::detail {
namespace {

struct Box {
    std::vector<uint32_t> colors;  // 15-bit colour keys
    uint64_t weight = 0;
    int longestAxis = 0;
    int range = 0;
};

int channel(uint32_t key, int axis) {
    // Axis 0 is red in bits 10 to 14, 1 is green in bits 5 to 9, and 2 is blue in bits 0 to 4.
    return int((key >> (10 - 5 * axis)) & 31);
}

void measure(Box& box) {
    int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
    for (uint32_t key : box.colors)
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], channel(key, a));
            hi[a] = std::max(hi[a], channel(key, a));
        }
    // Starting at -1 makes sure an axis is chosen even for a single colour. On a tie the earlier
    // axis stays.
    box.range = -1;
    for (int a = 0; a < 3; ++a)
        if (hi[a] - lo[a] > box.range) {
            box.range = hi[a] - lo[a];
            box.longestAxis = a;
        }
}

}  // namespace

std::vector<PaletteEntry> optimizedPalette(const ImageRecord& image, int maxColors) {
    std::vector<uint8_t> rgb(size_t(image.width) * 3);
    // Few distinct colours: keep them exactly.
    std::unordered_set<uint32_t> exact;
    bool fits = true;
    // The start value lies outside the 24-bit range, so the first pixel cannot match it and be
    // skipped.
    uint32_t last = 0xFFFFFFFF;  // neighbours are mostly the same colour
    for (int32_t y = 0; y < image.height && fits; ++y) {
        rowToRgb(image, image.memoryRow(y), rgb.data());
        for (int32_t x = 0; x < image.width; ++x) {
            uint32_t c = (uint32_t(rgb[x * 3]) << 16) | (rgb[x * 3 + 1] << 8) | rgb[x * 3 + 2];
            if (c == last)
                continue;
            last = c;
            exact.insert(c);
            if (int(exact.size()) > maxColors) {
                fits = false;
                break;
            }
        }
    }
    std::vector<PaletteEntry> pal;
    if (fits) {
        // The set has no defined order; sorting gives the same palette for the same colours each
        // time.
        std::vector<uint32_t> sorted(exact.begin(), exact.end());
        std::sort(sorted.begin(), sorted.end());
        for (uint32_t c : sorted)
            pal.push_back({uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0});
        return pal;
    }

    std::vector<uint32_t> histogram(32768, 0);
    // Sums of the full 8-bit values let the final averages be finer than the 5-bit keys.
    std::vector<uint64_t> sums[3] = {std::vector<uint64_t>(32768), std::vector<uint64_t>(32768),
                                     std::vector<uint64_t>(32768)};
    for (int32_t y = 0; y < image.height; ++y) {
        rowToRgb(image, image.memoryRow(y), rgb.data());
        for (int32_t x = 0; x < image.width; ++x) {
            const uint8_t* p = &rgb[size_t(x) * 3];
            uint32_t key = ((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3);
            ++histogram[key];
            for (int a = 0; a < 3; ++a)
                sums[a][key] += p[a];
        }
    }
    std::vector<Box> boxes(1);
    for (uint32_t key = 0; key < 32768; ++key)
        if (histogram[key]) {
            boxes[0].colors.push_back(key);
            boxes[0].weight += histogram[key];
        }
    measure(boxes[0]);
    while (int(boxes.size()) < maxColors) {
        // Picks the box with the greatest pixel count times colour spread: 100 pixels over a range
        // of 9 score 1000 and beat 300 over a range of 2, which score 900. A one-colour box scores
        // 0, so when one comes out on top nothing is left to split.
        auto it = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
            auto score = [](const Box& x) {
                return x.colors.size() < 2 ? 0 : x.weight * uint64_t(x.range + 1);
            };
            return score(a) < score(b);
        });
        if (it->colors.size() < 2)
            break;
        Box& box = *it;
        int axis = box.longestAxis;
        std::sort(box.colors.begin(), box.colors.end(),
                  [axis](uint32_t a, uint32_t b) { return channel(a, axis) < channel(b, axis); });
        // Cuts where about half the pixels are below. For counts 5, 1, 1, 1 half is 4, so the
        // first colour forms the lower box alone. For 1, 1, 8 the sum reaches half only with the
        // last colour, and the clamp leaves that one for the upper box.
        uint64_t half = box.weight / 2, acc = 0;
        size_t cut = 1;
        for (; cut < box.colors.size(); ++cut) {
            acc += histogram[box.colors[cut - 1]];
            if (acc >= half)
                break;
        }
        cut = std::clamp<size_t>(cut, 1, box.colors.size() - 1);
        Box upper;
        upper.colors.assign(box.colors.begin() + long(cut), box.colors.end());
        box.colors.resize(cut);
        box.weight = 0;
        for (uint32_t k : box.colors)
            box.weight += histogram[k];
        for (uint32_t k : upper.colors)
            upper.weight += histogram[k];
        measure(box);
        measure(upper);
        // Must come last: growing the vector may move its elements and leave box and it dangling.
        boxes.push_back(std::move(upper));
    }
    for (const Box& box : boxes) {
        uint64_t s[3] = {0, 0, 0};
        for (uint32_t k : box.colors)
            for (int a = 0; a < 3; ++a)
                s[a] += sums[a][k];
        // The average is weighted by pixels, so common colours pull the entry towards themselves.
        uint64_t w = std::max<uint64_t>(box.weight, 1);
        pal.push_back({uint8_t(s[2] / w), uint8_t(s[1] / w), uint8_t(s[0] / w), 0});
    }
    return pal;
}

}  // namespace pelx::imaging::detail
