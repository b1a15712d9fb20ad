#pragma once
// Optimised palettes: the image's own colours when few enough, otherwise a
// median cut over a 15-bit colour histogram.

#include <vector>

#include "pelx/imaging/imagerecord.h"

namespace pelx::imaging::detail {

std::vector<PaletteEntry> optimizedPalette(const ImageRecord& image, int maxColors);

}  // namespace pelx::imaging::detail
