// Halftone: a screen of round dots turned by the angle; a pixel is black when
// it lies closer to its cell's centre than the picture's darkness allows.
#include <cmath>
#include <new>

#include "effectbase.h"

namespace pelx::imaging {

int halftone(ImageRecord& image, int type, int angleTimes100) {
    if (int r = effects::checkTarget(image, nullptr); r != kSuccess)
        return r;
    if ((type != 0 && type != 1) || angleTimes100 < -35900 || angleTimes100 > 35900)
        return kErrInvalidParameter;
    const double cell = type == 0 ? kHalftonePrintCell : kHalftoneViewCell;
    const double a = angleTimes100 / 100.0 * M_PI / 180.0;
    const double c = std::cos(a) / cell, s = std::sin(a) / cell;
    try {
        const effects::Plane in = effects::toPlane(image);
        ImageRecord out;
        out.orientation = image.orientation;
        out.xResolution = image.xResolution;
        out.yResolution = image.yResolution;
        if (int r = allocateImage(out, image.width, image.height, 1); r != kSuccess)
            return r;
        for (int32_t y = 0; y < in.height; ++y) {
            const uint8_t* row = in.row(y);
            uint8_t* dst = out.scanLine(y);
            for (int32_t x = 0; x < in.width; ++x) {
                const uint8_t* p = row + std::size_t(x) * std::size_t(in.channels);
                const int v = in.channels == 1 ? p[0] : detail::luminance(p[0], p[1], p[2]);
                // Position inside the turned cell, -0.5..0.5 each way.
                const double u = x * c + y * s, w = -x * s + y * c;
                const double fu = u - std::floor(u) - 0.5, fw = w - std::floor(w) - 0.5;
                const double d = 2.0 * (fu * fu + fw * fw);  // 0 at the centre, 1 at a corner
                const bool black = v == 0 || d < 1.0 - v / 255.0;
                detail::setIndex(dst, x, 1, black ? 0 : 1);
            }
        }
        image = std::move(out);
        return kSuccess;
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

}  // namespace pelx::imaging
