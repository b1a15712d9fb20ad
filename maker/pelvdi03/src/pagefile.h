#pragma once
// Page files and memory images of an upload: the format codes of the upload
// configuration, saving a page, cropping, the blank test and the two memory
// layouts.

#include <QRect>
#include <cstdint>
#include <string>
#include <vector>

#include "pelx/imaging/imagerecord.h"
#include "pelx/wintypes.h"

namespace pelx::vdi {

struct PageFileSpec {
    std::string path;
    int maxPages = 1;
    WORD format = 0;      // VDI_FORMAT_*
    int compression = 0;  // JPEG compression factor
};

bool knownFormat(WORD format);
bool multiPageFormat(WORD format);
// The imaging kit's format number for a page of this depth.
int32_t kitFormat(WORD format, int bitsPerPixel);

// An empty page record for rows of this kind (1 bit: white 0, black 1).
int allocatePage(imaging::ImageRecord& image, int width, int height, int bitsPerPixel,
                 int xResolution, int yResolution);

// Saves page `page` (from 1) of the file. A kit result.
int savePage(const PageFileSpec& spec, const imaging::ImageRecord& image, int page);

// The part of the image inside `rect` (clipped to the image).
int cropImage(const imaging::ImageRecord& source, const QRect& rect, imaging::ImageRecord& out);

// True when nothing but paper shows inside the image.
bool isBlank(const imaging::ImageRecord& image);

// The memory image: a Windows bitmap file (with its 14-byte header) or a
// packed bitmap (header, colours, bits).
bool memoryImage(const imaging::ImageRecord& image, bool withFileHeader, std::vector<uint8_t>* out);

}  // namespace pelx::vdi
