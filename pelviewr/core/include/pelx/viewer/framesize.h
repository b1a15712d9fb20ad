#pragma once
// The main window's first size and place, from the screen height alone.

namespace pelx::viewer {

struct FrameGeometry {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Integer divisions in the order the product always did them.
FrameGeometry mainFrameGeometry(int screenHeight);
// The hidden window of a scan at start: half the screen high, a page wide.
FrameGeometry scanStartSize(int screenHeight);

}  // namespace pelx::viewer
