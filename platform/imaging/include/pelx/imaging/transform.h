#pragma once
// Lossless geometric operations of image records at any depth: flip, mirror,
// right-angle turns, copying a rectangle out and combining a picture onto
// another through a mask. Each returns a kit result; on failure the images
// are unchanged.

#include <cstdint>
#include <vector>

#include "pelx/imaging/imagerecord.h"

namespace pelx::imaging {

// Top row becomes the bottom row.
int flipImage(ImageRecord& image);
// Left column becomes the right column.
int mirrorImage(ImageRecord& image);
// Turns the picture clockwise by 90, 180 or 270 degrees (other values fail
// with kErrInvalidParameter); width and height swap for 90 and 270, and so do
// the resolutions.
int rotateImageRight(ImageRecord& image, int degrees);
// dst becomes the picture's rectangle (x, y, w, h from the top left), clipped
// to the picture; same depth, palette and resolutions. Fails for an empty
// intersection.
int copyImageRect(ImageRecord& dst, const ImageRecord& src, int32_t x, int32_t y, int32_t w,
                  int32_t h);
// Puts src onto dst with its top-left at (x, y), clipped to dst, where the
// mask (src.width * src.height bytes, nonzero = put; empty = everywhere) is
// set. Both must have the same depth; palette images copy indices.
int combineImage(ImageRecord& dst, int32_t x, int32_t y, const ImageRecord& src,
                 const std::vector<uint8_t>& mask = {});

}  // namespace pelx::imaging
