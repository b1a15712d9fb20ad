#pragma once
// The rotate panel's own rotation: turns an 8-bit grey or 24-bit colour pixel
// buffer by any angle, enlarges it to the rotated bounding box with
// background-coloured corners, interpolates bilinearly with integer stepping,
// and writes the result into the same memory as the source.

#include <cstddef>
#include <cstdint>

#include "pelx/imaging/imagerecord.h"

namespace pelx::viewer {

// Rows of `width` pixels of `bytesPerPixel` bytes (1 or 3), each padded to a
// multiple of 4 bytes. Row 0 is the first row in memory.
struct RotationBuffer {
    uint8_t* data = nullptr;
    std::size_t capacity = 0;  // bytes usable at data
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerPixel = 0;
};

struct RotatedSize {
    int32_t width = 0;
    int32_t height = 0;
    std::size_t stride = 0;  // bytes of an output row, padded to 4
    bool valid = false;      // false when a side does not fit 16 bits
};

// The size of the rotated output for `angle` degrees (any value; brought into
// 0..360). Sides are rounded up when interpolating, else to nearest.
RotatedSize rotatedSize(int32_t width, int32_t height, int32_t bytesPerPixel, double angle,
                        bool interpolate);

// Bytes the buffer must hold to rotate in place: the larger of the source and
// the output, computed in 64 bits.
std::size_t rotationCapacity(int32_t width, int32_t height, int32_t bytesPerPixel, double angle,
                             bool interpolate);

// Rotates `buffer` by `angle` degrees in buffer coordinates (x to the right
// along a row, y counting rows in memory): a point (x, y) goes to
// (x cos + y sin, -x sin + y cos), moved to fill the output from 0. On a buffer
// stored bottom-up a positive angle turns the picture clockwise as seen; on a
// top-down buffer pass the angle negated for the same turn.
// On success the buffer holds the output rows (stride as rotatedSize says,
// padding bytes zero) and `out` says its size. Fails without touching the
// buffer for a depth other than 1 or 3 bytes, a side above 65535 (source or
// output), a buffer too small, or an allocation failure.
bool rotateInPlace(const RotationBuffer& buffer, double angle, bool interpolate,
                   const uint8_t background[3], RotatedSize* out);

// A page image rotated clockwise on the screen by `angle` degrees, enlarged,
// with white corners. Serves 24-bit images and 8-bit images with the grey
// ramp palette; false leaves the image as it was (the caller then uses the
// imaging kit's rotation).
bool rotatePageImage(pelx::imaging::ImageRecord& image, double angle, bool interpolate = true);

}  // namespace pelx::viewer
