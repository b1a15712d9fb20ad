#pragma once
// Writes a page file straight from the page's own rows, without building the
// file in memory or converting the page first: BMP row by row, JPEG through
// libjpeg from the rows as they lie. Other formats go through the imaging kit.

#include "pelx/imaging/imagerecord.h"

namespace pelx::vdi {

struct PageFileSpec;

// Page `page` (from 1) of the file. A kit result.
int writePageFile(const PageFileSpec& spec, const imaging::ImageRecord& image, int page);

}  // namespace pelx::vdi
