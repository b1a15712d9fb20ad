#pragma once
// The product picture of the settings pages: a picture on black and its mask
// (black where the picture is, white around it), drawn transparently over
// the page's picture control.

#include <QImage>
#include <QRect>
#include <memory>

#include "pelx/resmodule.h"

class QPainter;

namespace pelx::sheets {

// The control whose place the picture takes.
constexpr int IDC_PAGE_PICTURE = 3081;

struct PagePictures {
    UINT pictureId = 0;
    UINT maskId = 0;
    QImage picture;
    QImage mask;
    bool valid() const { return !picture.isNull() && !mask.isNull(); }
};

// Both bitmaps of the module, or an invalid set when either is missing.
std::shared_ptr<const PagePictures> loadPagePictures(HINSTANCE module, UINT pictureId, UINT maskId);

// The classic way: (background AND mask) OR picture, pixel by pixel (all
// three the same size).
QImage combineMasked(const QImage& background, const QImage& mask, const QImage& picture);
// The same picture with the mask as its alpha, so that it scales smoothly;
// over any background it gives what combineMasked gives for a two-colour
// mask.
QImage maskedPicture(const QImage& picture, const QImage& mask);

// Where the picture goes in the control: as large as fits, centred, never
// larger than its own size at device pixel ratio `dpr`.
QRect pictureRect(const QRect& control, const QSize& picture, qreal dpr);
void paintPagePicture(QPainter& painter, const QRect& control, const PagePictures& pictures);

}  // namespace pelx::sheets
