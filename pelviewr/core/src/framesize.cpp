/*
 * Derives window sizes and a position from one height by integer percentages.
 */
#include "pelx/viewer/framesize.h"

namespace pelx::viewer {

FrameGeometry mainFrameGeometry(int h) {
    FrameGeometry g;
    if (h <= 600) {
        // h = 600 gives height 570, width 570 * 95 / 110 + 240 = 732, top 12 and left 36.
        g.height = h * 95 / 100;
        g.width = g.height * 95 / 110 + 240;
        g.top = h * 2 / 100;
    } else {
        g.height = h * 90 / 100;
        g.width = g.height * 90 / 110 + 240;
        g.top = h * 4 / 100;
    }
    g.left = 3 * g.top;
    return g;
}

FrameGeometry scanStartSize(int h) {
    FrameGeometry g;
    g.height = h * 50 / 100;
    g.width = g.height * 85 / 110;
    return g;
}

}  // namespace pelx::viewer
