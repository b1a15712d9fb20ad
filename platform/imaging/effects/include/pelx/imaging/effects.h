#pragma once
// Image effects: each changes an image record in place and returns a kit
// result (kSuccess, or a negative code with the image unchanged). Every
// effect works at the image's own depth: true-colour pixels are changed
// directly; palette images have their palette changed, or, inside a region,
// their pixels moved to the palette entry nearest the changed colour; 8-bit
// grey images stay grey.
//
// A region limits the effect to the pixels where its mask is set; pass
// nullptr for the whole image.

#include <cstdint>
#include <vector>

#include "pelx/imaging/imagerecord.h"

namespace pelx::imaging {

// A selection of pixels in picture coordinates (row 0 at the top): a
// rectangle and a mask over it (width * height bytes, nonzero = selected).
struct RegionMask {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> mask;

    static RegionMask rectangle(int32_t left, int32_t top, int32_t width, int32_t height);
    bool contains(int32_t x, int32_t y) const {
        x -= left, y -= top;
        return x >= 0 && y >= 0 && x < width && y < height &&
               mask[std::size_t(y) * std::size_t(width) + std::size_t(x)] != 0;
    }
};

// Point operations (every pixel on its own). Changes are in tenths of a
// percent (-1000..1000) as the viewer's dialogs pass them.
int brightness(ImageRecord& image, int change, const RegionMask* region = nullptr);
int contrast(ImageRecord& image, int change, const RegionMask* region = nullptr);
// gamma in hundredths, 1..499 (100 = no change; above brightens).
int gammaCorrect(ImageRecord& image, int gammaTimes100, const RegionMask* region = nullptr);
int posterize(ImageRecord& image, int levels, const RegionMask* region = nullptr);  // 2..64
int invertColours(ImageRecord& image, const RegionMask* region = nullptr);
// Pixels whose brightness lies in low..high become white, the others black.
int intensityDetect(ImageRecord& image, int low, int high, const RegionMask* region = nullptr);
// Stretches the brightness range found in the image towards 0..255.
int histogramContrast(ImageRecord& image, int change, const RegionMask* region = nullptr);
// Stretches each colour channel's range on its own to 0..255 (takes out a
// colour cast); 1-bit images are left as they are.
int autoLevel(ImageRecord& image, const RegionMask* region = nullptr);
int hue(ImageRecord& image, int angle, const RegionMask* region = nullptr);  // -359..359
int saturation(ImageRecord& image, int change, const RegionMask* region = nullptr);
// channel 0 all, 1 red, 2 green, 3 blue; level 0..1000. Repeatable: the same
// image and arguments give the same noise.
int addNoise(ImageRecord& image, int level, int channel, const RegionMask* region = nullptr);

// Neighbourhood filters.
int averageFilter(ImageRecord& image, int size, const RegionMask* region = nullptr);  // 2..15
int medianFilter(ImageRecord& image, int size, const RegionMask* region = nullptr);   // 2..15
int mosaic(ImageRecord& image, int tileSize, const RegionMask* region = nullptr);     // 2..64
// Positive changes sharpen, negative ones soften (-1000..1000).
int sharpen(ImageRecord& image, int change, const RegionMask* region = nullptr);
// direction 0 north, then clockwise to 7 north-west; depth 0..1000.
int emboss(ImageRecord& image, int direction, int depth, const RegionMask* region = nullptr);
// Removes isolated specks: pixels that differ from at least 7 of their 8
// neighbours take the neighbours' value. Meant for 1-bit fax pages; works on
// every depth.
int despeckle(ImageRecord& image, const RegionMask* region = nullptr);

// Fills with one colour (red, green, blue).
int fillColour(ImageRecord& image, uint8_t red, uint8_t green, uint8_t blue,
               const RegionMask* region = nullptr);

}  // namespace pelx::imaging
