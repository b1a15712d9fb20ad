#pragma once
// A device context on a page image for burning objects in: drawing goes to a
// 32-bit canvas of the page, and Commit puts it back at the page's own depth.

#include "pelx/afx/dc.h"
#include "pelx/imaging/paint.h"

class CPageDC : public CImageDC {
public:
    explicit CPageDC(pelx::imaging::ImageRecord& page);
    ~CPageDC() override;
    bool IsValid() const { return valid_; }
    int BitsPerPixel() const { return bpp_; }
    int XResolution() const { return xres_; }
    int YResolution() const { return yres_; }
    // Ends drawing and writes the canvas into the page; the kit's result.
    int Commit();

private:
    struct Canvas {
        explicit Canvas(pelx::imaging::ImageRecord& page) : canvas(page) {}
        pelx::imaging::ImageCanvas canvas;
    };
    CPageDC(std::unique_ptr<Canvas> canvas, pelx::imaging::ImageRecord& page);
    std::unique_ptr<Canvas> canvas_;
    bool valid_;
    int bpp_, xres_, yres_;
    bool committed_ = false;
};
