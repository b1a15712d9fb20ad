#pragma once
// A 1-bit page shown small: each f x f block of pixels becomes one grey
// pixel, its brightness the share of light pixels in the block, so thin
// strokes stay visible instead of dropping out.

#include <cstdint>
#include <vector>

#include "pelx/imaging/imagerecord.h"

namespace pelx::viewer {

struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // rows top-down, `width` bytes each
};

// The block size for showing `sourceSize` pixels in about `targetSize`: the
// largest whole factor that keeps the result at least as large as the target.
int reductionFactor(int sourceSize, int targetSize);
// Reduces a 1-bit image by `factor` (>= 1); an empty result for any other
// depth or an image without pixels. Blocks cut by the right or bottom edge
// count the pixels they hold.
GreyImage reduceToGrey(const pelx::imaging::ImageRecord& page, int factor);

}  // namespace pelx::viewer
