/*
 * Decides whether an image can be saved under the given options and prepares the exact pixels the
 * writer will get. prepareSave refuses an empty image, runs checkSaveFormat, settles the depth and
 * lets prepareDepth convert a copy if the pixels don't already suit it. The result points either
 * at the caller's image or at its own work copy, so both must stay in place until the write is
 * done.
 */
#include "savedepth.h"

#include <algorithm>

#include "pelx/imaging/convert.h"
#include "pelx/imaging/kitresult.h"

namespace pelx::imaging::detail {
namespace {

bool isTiffFormat(int32_t format) {
    return entryForSave(format) == &kTiffEntry;
}

bool isJpegFamily(int32_t format) {
    return format == kFormatJpeg || format == kFormatJpegProgressive || format == kFormatTiffJpeg;
}

// An index can stand for its own grey level only if entry i is exactly (i, i, i); a reversed ramp
// fails too.
bool isGreyRamp8(const ImageRecord& image) {
    if (image.bitsPerPixel != 8)
        return false;
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& e = image.palette[size_t(i)];
        if (e.red != i || e.green != i || e.blue != i)
            return false;
    }
    return true;
}

// The image at the depth the file gets.
int prepareDepth(const ImageRecord& image, int32_t format, int depth, ImageRecord& work,
                 const ImageRecord*& use) {
    use = &image;
    int target = depth;
    // The TIFF writer takes 1, 4, 8 and 24 bits only, so 16 and 32 become 24 here.
    if (isTiffFormat(format) && (depth == 16 || depth == 32))
        target = 24;
    const bool greyJpeg = isJpegFamily(format) && target == 8;
    // A matching depth is not enough for 8-bit JPEG: with a coloured palette the indexes aren't
    // grey levels, so the image still goes through convertToGrey8.
    if (target == image.bitsPerPixel && !(greyJpeg && !isGreyRamp8(image)))
        return kSuccess;
    int rc = copyImage(work, image);
    if (rc != kSuccess)
        return rc;
    if (greyJpeg)
        rc = convertToGrey8(work);
    else if (target > 8)
        rc = convertColors(work, target, kConvertTrueColour);
    else
        rc = convertColors(work, target, kConvertOptimizedPalette);
    if (rc != kSuccess)
        return rc;
    use = &work;
    return kSuccess;
}

}  // namespace

int checkSaveFormat(const SaveOptions& options) {
    const FileFormatInfo* info = fileFormatInfo(options.format);
    if (!info || info->depths.empty() || !entryForSave(options.format))
        return kErrUnsupportedFormat;
    if (options.page < 1)
        return kErrInvalidParameter;
    if (options.page > 1 && !info->multiPage)
        return kErrSinglePageFormat;
    return kSuccess;
}

int prepareSave(const ImageRecord& image, const SaveOptions& options, PreparedSave& prepared) {
    if (!image.allocated())
        return kErrNoImage;
    int rc = checkSaveFormat(options);
    if (rc != kSuccess)
        return rc;
    const FileFormatInfo* info = fileFormatInfo(options.format);
    int depth = options.bitsPerPixel;
    if (depth == 0) {
        // A requested depth of 0 means that the depth is chosen from the format and the image.
        depth = chooseSaveDepth(options.format, image.bitsPerPixel);
    } else if (std::find(info->depths.begin(), info->depths.end(), depth) == info->depths.end()) {
        return kErrUnsupportedDepth;
    }
    prepared.entry = entryForSave(options.format);
    if ((rc = prepareDepth(image, options.format, depth, prepared.work, prepared.use)) != kSuccess)
        return rc;
    const ProgressRange total;
    prepared.progress = depth != image.bitsPerPixel ? total.sub(30, 100) : total;
    return kSuccess;
}

}  // namespace pelx::imaging::detail
