#pragma once
// Colour conversions and resizing of image records. Every call works in
// place and returns a kit result; on failure the image is unchanged.

#include <cstdint>
#include <span>

#include "pelx/imaging/imagerecord.h"

namespace pelx::imaging {

// Flags of convertColors.
inline constexpr uint32_t kConvertOptimizedPalette = 0x00001;  // palette built from the image
inline constexpr uint32_t kConvertUserPalette = 0x00002;       // the palette passed in
inline constexpr uint32_t kConvertTrueColour = 0x00004;        // target deeper than 8 bits
inline constexpr uint32_t kConvertDither = 0x10000;            // error diffusion, else nearest
inline constexpr uint32_t kConvertOrderedDither = 0x70000;     // an 8 x 8 ordered screen instead
inline constexpr uint32_t kConvertDitherMask = 0x70000;  // the dither bits (other values diffuse)
// Without a palette flag a reduction uses the fixed palette: black and white,
// the 16 standard colours, or a 6x6x6 colour cube with 40 greys.

// General depth change to 1, 4, 8, 16, 24 or 32 bits per pixel.
int convertColors(ImageRecord& image, int bitsPerPixel, uint32_t flags,
                  std::span<const PaletteEntry> palette = {});

// To 1 bit: luminance below threshold (0..255) becomes black.
int convertToBlackWhite(ImageRecord& image, int threshold = 128);
// To 1 bit by Floyd-Steinberg error diffusion.
int convertToBlackWhiteDithered(ImageRecord& image);
// To 8-bit grey (grey ramp palette, luminance 0.299 R + 0.587 G + 0.114 B).
int convertToGrey8(ImageRecord& image);
// To 24 bits per pixel.
int convertTo24(ImageRecord& image);

// The kit's grey-scale test: true when every colour the image can show is a
// grey (palette entries in use for 8 bits or fewer, pixels otherwise).
bool isGreyScale(const ImageRecord& image);

enum class ResizeMethod : int {
    Normal = 1,    // nearest pixel
    Resample = 3,  // area averaging (falls back to nearest for 1 and 4 bits
                   // and for colour palettes, which keep their depth)
};
int resizeImage(ImageRecord& image, int32_t width, int32_t height,
                ResizeMethod method = ResizeMethod::Normal);

// Fax resize of 1-bit images: when reducing, a black pixel anywhere in the
// covered area keeps the result black, so thin lines and small print stay
// legible. mode bit 1 keeps black across columns, bit 2 across rows (the
// viewer passes 3); a direction without its bit takes the nearest pixel.
// Images deeper than 1 bit are resized as by resizeImage(Normal).
int faxResize(ImageRecord& image, int32_t width, int32_t height, int mode = 3);

}  // namespace pelx::imaging
