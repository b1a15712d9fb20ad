#pragma once
// Showing image records: conversion to and from QImage, the palette the kit
// uses for a picture, and painting into a QPainter with the display options.

#include <cstdint>
#include <vector>

#include <QImage>
#include <QRect>

#include "pelx/imaging/imagerecord.h"

class QPainter;

namespace pelx::imaging {

// Display options (the viewer sets them around every paint).
inline constexpr uint32_t kDisplaySmooth = 0x0001;        // smooth scaling of grey and colour
inline constexpr uint32_t kDisplayGrayView = 0x0010;      // 1-bit reductions shown in grey
inline constexpr uint32_t kDisplayBlackView = 0x0040;     // 1-bit reductions keep black
inline constexpr uint32_t kDisplayFixedPalette = 0x0080;  // colours through the fixed palette

void setDisplayOptions(uint32_t options);
uint32_t displayOptions();

// Paints the source rectangle of the image (picture coordinates from the top;
// a null rectangle is the whole image) into target, scaled to fit it.
int paintImage(QPainter& painter, const ImageRecord& image, const QRect& target,
               const QRect& source = QRect(), uint32_t options = displayOptions());

// The palette a display of the image uses: the image's own for 8 bits or
// fewer (the fixed palette when kDisplayFixedPalette is set and the image is
// in colour), the fixed 256-entry palette for deeper images.
std::vector<PaletteEntry> displayPalette(const ImageRecord& image,
                                         uint32_t options = displayOptions());

// Drawing onto a page (burning annotations in): a 32-bit canvas of the image
// that a QPainter draws on; commit() puts the result back at the image's own
// depth (palette images take the nearest colour of their palette).
class ImageCanvas {
public:
    explicit ImageCanvas(ImageRecord& image);
    bool isValid() const { return !canvas_.isNull(); }
    QImage& canvas() { return canvas_; }
    int commit();

private:
    ImageRecord& image_;
    QImage canvas_;
};

// QImage of the picture, top row first: Mono, Indexed8 (1, 4 and 8 bits with
// the palette), RGB32 (16, 24 and 32 bits). A null QImage when not allocated.
QImage toQImage(const ImageRecord& image);
// Image record from a QImage at the given depth (0: the closest depth).
int fromQImage(const QImage& source, ImageRecord& image, int bitsPerPixel = 0);

}  // namespace pelx::imaging
