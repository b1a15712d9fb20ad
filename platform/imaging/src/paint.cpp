// Painting image records: the visible part is turned into a QImage and drawn
// scaled; 1-bit pages shrunk on screen are first reduced by the kit (grey
// averaging or black-keeping) so that text stays readable.

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "pelx/imaging/convert.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/paint.h"
#include "pixelops.h"
#include "qimagepart.h"

namespace pelx::imaging {

using namespace detail;

namespace {

// Shared by the whole process. paintImage() does not read it; callers pass the options they want.
uint32_t currentOptions = 0;

// Looks only at the entries in use; a single one with unequal channels makes the palette coloured.
bool colourPalette(const ImageRecord& image) {
    for (int i = 0; i < image.colors; ++i) {
        const PaletteEntry& e = image.palette[size_t(i)];
        if (e.red != e.green || e.green != e.blue)
            return true;
    }
    return false;
}

// Colours through the fixed palette, as a 256-colour display shows them.
void applyFixedPalette(QImage& picture) {
    picture = picture.convertToFormat(QImage::Format_RGB32);
    // Rounds to the nearest multiple of 51, giving six levels per channel: 25 becomes 0, 100
    // becomes 102 and 255 stays.
    auto level = [](int v) { return (v + 25) / 51 * 51; };
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            QRgb c = row[x];
            int r = qRed(c), g = qGreen(c), b = qBlue(c);
            if (r == g && g == b)
                continue;  // the fixed palette has greys enough
            row[x] = qRgb(level(r), level(g), level(b));
        }
    }
}

// Part of the source that is visible through the painter's clip.
QRect visibleSource(const QPainter& painter, const QRect& target, const QRect& source) {
    // With a transform the mapping below would not hold, so the whole source is used and the
    // painter does the clipping.
    if (!painter.hasClipping() || !painter.transform().isIdentity())
        return source;
    QRect clip = painter.clipBoundingRect().toAlignedRect().intersected(target);
    if (clip.isEmpty())
        return {};
    const double sx = double(source.width()) / target.width();
    const double sy = double(source.height()) / target.height();
    // Rounding down at the near edges and up at the far ones keeps source pixels that are only
    // partly visible. QRect's right and bottom are inclusive, hence the + 1 and - 1. With 100
    // source pixels on 50 target pixels, a clip from 10 to 19 selects source pixels 20 to 39.
    int x0 = source.x() + int(std::floor((clip.left() - target.left()) * sx));
    int y0 = source.y() + int(std::floor((clip.top() - target.top()) * sy));
    int x1 = source.x() + int(std::ceil((clip.right() + 1 - target.left()) * sx));
    int y1 = source.y() + int(std::ceil((clip.bottom() + 1 - target.top()) * sy));
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1)).intersected(source);
}

}  // namespace

void setDisplayOptions(uint32_t options) {
    currentOptions = options;
}
uint32_t displayOptions() {
    return currentOptions;
}

// Returns the image's own colours when it has a palette, unless the fixed palette is asked for and
// the image's is coloured. Deeper images and those without pixels get the fixed 256 colours.
std::vector<PaletteEntry> displayPalette(const ImageRecord& image, uint32_t options) {
    std::vector<PaletteEntry> pal;
    if (image.allocated() && image.bitsPerPixel <= 8 &&
        !((options & kDisplayFixedPalette) && colourPalette(image))) {
        pal.assign(image.palette.begin(), image.palette.begin() + image.colors);
        return pal;
    }
    auto fixed = fixedPalette(8);
    pal.assign(fixed.begin(), fixed.end());
    return pal;
}

// A null src means the whole image, while one that misses the image is an error. If the clip hides
// everything, there is nothing to draw and the call succeeds.
int paintImage(QPainter& painter, const ImageRecord& image, const QRect& target, const QRect& src,
               uint32_t options) {
    if (!image.allocated())
        return kErrNoImage;
    if (target.isEmpty())
        return kErrInvalidParameter;
    const QRect whole(0, 0, image.width, image.height);
    const QRect source = src.isNull() ? whole : src.intersected(whole);
    if (source.isEmpty())
        return kErrInvalidParameter;
    const QRect part = visibleSource(painter, target, source);
    if (part.isEmpty())
        return kSuccess;
    // Where the visible part lands in the target.
    const double sx = double(target.width()) / source.width();
    const double sy = double(target.height()) / source.height();
    const QRectF landing(target.left() + (part.left() - source.left()) * sx,
                         target.top() + (part.top() - source.top()) * sy, part.width() * sx,
                         part.height() * sy);

    const bool shrinking = landing.width() < part.width() || landing.height() < part.height();
    const bool bilevel = image.bitsPerPixel == 1;
    QImage picture;
    // Only the visible part is reduced, and to about its size on screen, so the final draw hardly
    // scales it again. Grey averaging wins when both view options are set.
    if (bilevel && shrinking && (options & (kDisplayGrayView | kDisplayBlackView))) {
        ImageRecord piece;
        int rc = fromQImage(toQImagePart(image, part), piece, 1);
        if (rc != kSuccess)
            return rc;
        // A very thin landing area may round to 0, and the reduction needs at least one pixel each
        // way.
        const int w = std::max(1, int(std::lround(landing.width())));
        const int h = std::max(1, int(std::lround(landing.height())));
        if (options & kDisplayGrayView) {
            rc = convertToGrey8(piece);
            if (rc == kSuccess)
                rc = resizeImage(piece, w, h, ResizeMethod::Resample);
        } else {
            rc = faxResize(piece, w, h, 3);
        }
        if (rc != kSuccess)
            return rc;
        picture = toQImage(piece);
    } else {
        picture = toQImagePart(image, part);
    }
    // Conversion to a QImage reports trouble by a null picture, which is returned here as lack of
    // memory.
    if (picture.isNull())
        return kErrNoMemory;
    if ((options & kDisplayFixedPalette) && (image.bitsPerPixel > 8 || colourPalette(image)))
        applyFixedPalette(picture);
    // Saving and restoring keeps the smoothing hint from leaking into the caller's later drawing.
    // It stays off for 1-bit sources, whatever the options say.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform,
                          (options & kDisplaySmooth) != 0 && !bilevel);
    painter.drawImage(landing, picture);
    painter.restore();
    return kSuccess;
}

}  // namespace pelx::imaging
