#include "pelvwr/draw/pagedc.h"

#include "pelx/imaging/imagerecord.h"

CPageDC::CPageDC(pelx::imaging::ImageRecord& page)
    : PageCanvasHolder(page),
      CImageDC(canvas.isValid() ? &canvas.canvas() : nullptr),
      bpp_(page.bitsPerPixel),
      xres_(page.xResolution > 0 ? page.xResolution : 200),
      yres_(page.yResolution > 0 ? page.yResolution : 200) {}

int CPageDC::Commit() {
    // The raster painter writes straight into the canvas, so it can be read
    // back while the painter is still open.
    return canvas.commit();
}
