#include "pelvwr/draw/pagedc.h"

#include "pelx/imaging/imagerecord.h"

CPageDC::CPageDC(pelx::imaging::ImageRecord& page)
    : CPageDC(std::make_unique<Canvas>(page), page) {}

CPageDC::CPageDC(std::unique_ptr<Canvas> canvas, pelx::imaging::ImageRecord& page)
    : CImageDC(canvas->canvas.isValid() ? &canvas->canvas.canvas() : nullptr),
      canvas_(std::move(canvas)),
      valid_(canvas_->canvas.isValid()),
      bpp_(page.bitsPerPixel),
      xres_(page.xResolution > 0 ? page.xResolution : 200),
      yres_(page.yResolution > 0 ? page.yResolution : 200) {}

CPageDC::~CPageDC() = default;

int CPageDC::Commit() {
    // The raster painter writes straight into the canvas, so it can be read
    // back while the painter is still open.
    return canvas_->canvas.commit();
}
