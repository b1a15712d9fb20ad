#pragma once
// A device context on a page image for burning objects in: drawing goes to a
// 32-bit canvas of the page, and Commit puts it back at the page's own depth.

#include "pelx/afx/dc.h"
#include "pelx/imaging/paint.h"

namespace pelvwr::draw {
// Holds the canvas; a base ahead of CImageDC so that it outlives the painter.
struct PageCanvasHolder {
    explicit PageCanvasHolder(pelx::imaging::ImageRecord& page) : canvas(page) {}
    pelx::imaging::ImageCanvas canvas;
};
}  // namespace pelvwr::draw

class CPageDC : private pelvwr::draw::PageCanvasHolder, public CImageDC {
public:
    explicit CPageDC(pelx::imaging::ImageRecord& page);
    bool IsValid() const { return canvas.isValid(); }
    int BitsPerPixel() const { return bpp_; }
    int XResolution() const { return xres_; }
    int YResolution() const { return yres_; }
    // Writes the canvas into the page at its own depth; the kit's result.
    int Commit();

private:
    int bpp_, xres_, yres_;
};
