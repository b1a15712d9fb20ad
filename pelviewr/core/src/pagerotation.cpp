// The rotation engine over a page image of the imaging kit.

#include <new>

#include "pelx/viewer/rotationengine.h"

namespace pelx::viewer {
namespace {

// Tests for a palette whose entry i is (i, i, i): the first five then add up to 0 + 3 + 6 + 9 + 12
// = 30. Only this sum is compared.
bool greyRamp(const pelx::imaging::ImageRecord& image) {
    if (image.colors < 5)
        return false;
    int sum = 0;
    for (int i = 0; i < 5; ++i) {
        const auto& e = image.palette[std::size_t(i)];
        sum += e.red + e.green + e.blue;
    }
    return sum == 30;
}

}  // namespace

bool rotatePageImage(pelx::imaging::ImageRecord& image, double angle, bool interpolate) {
    // Other depths are refused, as is an 8-bit image that fails the ramp test, since the engine
    // may blend index values as if they were brightness.
    const bool served = image.bitsPerPixel == 24 || (image.bitsPerPixel == 8 && greyRamp(image));
    if (!served || !image.allocated() || image.width <= 0 || image.height <= 0)
        return false;
    const int32_t p = image.bitsPerPixel / 8;
    // Buffer coordinates count rows in memory: on a bottom-up image the
    // engine's positive angle is already clockwise on the screen.
    const double engineAngle =
        image.orientation == pelx::imaging::RowOrder::BottomUp ? angle : -angle;
    const RotatedSize size = rotatedSize(image.width, image.height, p, engineAngle, interpolate);
    if (!size.valid)
        return false;
    const std::size_t capacity =
        rotationCapacity(image.width, image.height, p, engineAngle, interpolate);
    try {
        // The rotation runs in place, so the pixels must hold the larger of source and result
        // before the buffer below takes their address; resizing may move them.
        if (image.pixels.size() < capacity)
            image.pixels.resize(capacity);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const uint8_t white[3] = {255, 255, 255};
    RotationBuffer buffer{image.pixels.data(), image.pixels.size(), image.width, image.height, p};
    RotatedSize out;
    if (!rotateInPlace(buffer, engineAngle, interpolate, white, &out))
        return false;
    // The header changes only after success; the pixels are then cut to the new size.
    image.width = out.width;
    image.height = out.height;
    image.bytesPerLine = static_cast<int32_t>(out.stride);
    image.pixels.resize(out.stride * std::size_t(out.height));
    return true;
}

}  // namespace pelx::viewer
