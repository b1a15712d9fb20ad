#pragma once
// Whether a scanned page has content, for dropping the blank pages of a
// stack (the backs of one-sided sheets, separator sheets).
//
// Ink is whatever is clearly darker than the paper. The page edges are left
// out first (punched holes, staples, the scanner's edge shadow), then specks
// (dust, dirt on the glass): groups of ink smaller than a speck. The page is
// blank when what remains covers less than a fraction of the inner page. A
// page that is not mostly plain light paper (a full-page picture, a dark
// scan) has content.

#include <cstdint>

#include "pelx/imaging/imagerecord.h"

namespace pelx::imaging {

struct BlankPageOptions {
    // Largest share of the inner page that ink may cover on a blank page.
    // 0.0001 is about two typed characters on an A4 page: a page with even
    // one short line of text is kept.
    double maxInkFraction = 0.0001;
    // Width of the edge bands left out: at the sides the holes of a standard
    // punch reach 15 mm in from the edge; at the top and bottom only the
    // scanner's edge shadow and staples, and a page number may sit 12 mm in.
    double sideMarginMm = 16.0;
    double topBottomMarginMm = 8.0;
    // Groups of ink whose box fits in this square are specks.
    double speckMm = 0.6;
    // How much darker than the paper a pixel must be to count as ink
    // (brightness levels, 0..255): faint show-through from the back stays out.
    int inkContrast = 80;
};

struct BlankPageResult {
    bool blank = false;
    double inkFraction = 0;  // of the inner page, after specks; 1 when not light paper
    int32_t specks = 0;      // groups of ink left out as specks
};

// Resolutions of 0 count as 300 dpi; the margin never takes more than a
// quarter of the page on a side.
int detectBlankPage(const ImageRecord& image, BlankPageResult& result,
                    const BlankPageOptions& options = {});

}  // namespace pelx::imaging
