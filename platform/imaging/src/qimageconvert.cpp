// Image records to and from QImage.

#include <QPainter>
#include <algorithm>
#include <cstring>
#include <new>

#include "pelx/imaging/convert.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/paint.h"
#include "pixelops.h"
#include "qimagepart.h"

namespace pelx::imaging {

using namespace detail;

namespace detail {

// Clips the requested part to the picture and copies it into a new QImage. An unallocated record,
// a part wholly outside the picture and a failed QImage allocation all give a null image, so
// callers test isNull().
QImage toQImagePart(const ImageRecord& image, const QRect& part) {
    if (!image.allocated())
        return {};
    const QRect r = part.intersected(QRect(0, 0, image.width, image.height));
    if (r.isEmpty())
        return {};
    const int bpp = image.bitsPerPixel;
    // Qt has no 4-bit format, so 4-bit records widen to one index per byte. The 16, 24 and 32-bit
    // formats are chosen so that record rows can be copied byte for byte.
    QImage::Format format = bpp == 1    ? QImage::Format_Mono
                            : bpp <= 8  ? QImage::Format_Indexed8
                            : bpp == 16 ? QImage::Format_RGB555
                            : bpp == 24 ? QImage::Format_BGR888
                                        : QImage::Format_RGB32;
    QImage out(r.width(), r.height(), format);
    if (out.isNull())
        return {};
    if (bpp <= 8) {
        QList<QRgb> table;
        // The table covers every index the depth can hold, for example 16 entries for 4 bits, so
        // no pixel value lies outside it.
        for (int i = 0; i < (1 << bpp); ++i) {
            const PaletteEntry& e = image.palette[size_t(i)];
            table.append(qRgb(e.red, e.green, e.blue));
        }
        out.setColorTable(table);
    }
    // This is 0 for 1 and 4-bit images, so only the branch for 8 bits and more may use it.
    const int bytesPerPixel = bpp / 8;
    for (int y = 0; y < r.height(); ++y) {
        const uint8_t* in = image.scanLine(r.y() + y);
        uint8_t* dst = out.scanLine(y);
        if (bpp >= 8) {
            std::memcpy(dst, in + size_t(r.x()) * size_t(bytesPerPixel),
                        size_t(r.width()) * size_t(bytesPerPixel));
            // Format_RGB32 expects the fourth byte to be 0xFF, while the record's own fourth byte
            // may hold anything.
            if (bpp == 32)
                for (int x = 0; x < r.width(); ++x)
                    dst[x * 4 + 3] = 0xFF;
        } else if (bpp == 1 && (r.x() & 7) == 0) {
            // When the part starts on a byte boundary, whole bytes can be copied. With x = 16 and
            // width 10, two bytes are taken from byte 2 onwards.
            std::memcpy(dst, in + r.x() / 8, size_t(r.width() + 7) / 8);
        } else if (bpp == 1) {
            // A new QImage has uninitialised pixels, and the loop below sets only the bits inside
            // the width. Clearing first gives the padding bits a defined value.
            std::memset(dst, 0, size_t(out.bytesPerLine()));
            for (int x = 0; x < r.width(); ++x)
                setIndex(dst, x, 1, indexAt(in, r.x() + x, 1));
        } else {
            for (int x = 0; x < r.width(); ++x)
                dst[x] = indexAt(in, r.x() + x, 4);
        }
    }
    return out;
}

}  // namespace detail

QImage toQImage(const ImageRecord& image) {
    return toQImagePart(image, QRect(0, 0, image.width, image.height));
}

// Builds a separate record and moves it into image as the last step, so every error return leaves
// the caller's image as it was. A depth of 0 keeps the natural depth of the source.
int fromQImage(const QImage& source, ImageRecord& image, int bitsPerPixel) {
    if (source.isNull())
        return kErrNoImage;
    if (bitsPerPixel != 0 && !isValidDepth(bitsPerPixel))
        return kErrInvalidParameter;
    try {
        QImage src = source;
        int natural;
        switch (src.format()) {
            case QImage::Format_Mono:
                natural = 1;
                break;
            case QImage::Format_MonoLSB:
                // The rows are later copied bytewise, so the bit order must first become that of
                // Format_Mono, leftmost pixel in the highest bit.
                src = src.convertToFormat(QImage::Format_Mono);
                natural = 1;
                break;
            case QImage::Format_Indexed8:
                natural = 8;
                break;
            case QImage::Format_Grayscale8:
                natural = 8;
                break;
            case QImage::Format_Grayscale16:
                src = src.convertToFormat(QImage::Format_Grayscale8);
                natural = 8;
                break;
            default:
                if (src.hasAlphaChannel()) {
                    // Transparent parts show the paper: white.
                    QImage flat(src.size(), QImage::Format_RGB32);
                    flat.fill(Qt::white);
                    QPainter p(&flat);
                    p.drawImage(0, 0, src);
                    // The painter has to let go of flat before the image is assigned, as Qt makes
                    // a deep copy of an image that is still being painted on.
                    p.end();
                    src = flat;
                }
                // BGR888 has the byte order of a 24-bit record row: blue, green, red.
                src = src.convertToFormat(QImage::Format_BGR888);
                natural = 24;
        }
        // The source was not null on entry, so a null image here means that a conversion could not
        // get its memory.
        if (src.isNull())
            return kErrNoMemory;
        ImageRecord record;
        int rc = allocateImage(record, src.width(), src.height(), natural);
        if (rc != kSuccess)
            return rc;
        if (natural <= 8) {
            // Grayscale8 images carry no colour table; the pixel value is the grey level and needs
            // a matching ramp.
            if (src.format() == QImage::Format_Grayscale8) {
                record.palette = greyPalette(8);
            } else {
                const auto table = src.colorTable();
                // A table with more entries than the depth can address is refused before anything
                // is written to the palette.
                if (table.size() > (1 << natural))
                    return kErrInvalidPalette;
                for (int i = 0; i < table.size(); ++i)
                    record.palette[size_t(i)] = {uint8_t(qBlue(table[i])),
                                                 uint8_t(qGreen(table[i])), uint8_t(qRed(table[i])),
                                                 0};
                for (int i = int(table.size()); i < (1 << natural); ++i)
                    record.palette[size_t(i)] = {};
            }
        }
        // Qt and the record may pad their rows differently; the shorter length keeps the copy
        // inside both buffers.
        const size_t rowBytes =
            std::min<size_t>(size_t(record.bytesPerLine), size_t(src.bytesPerLine()));
        for (int y = 0; y < src.height(); ++y)
            std::memcpy(record.memoryRow(y), src.constScanLine(y), rowBytes);
        // Qt's default density becomes 0 here, and 11811 dots per metre becomes (11811 * 254 +
        // 5000) / 10000 = 300 dpi.
        record.xResolution = dpiFromDpm(src.dotsPerMeterX());
        record.yResolution = dpiFromDpm(src.dotsPerMeterY());
        if (bitsPerPixel && bitsPerPixel != natural) {
            rc = convertColors(record, bitsPerPixel,
                               bitsPerPixel > 8 ? kConvertTrueColour : kConvertOptimizedPalette);
            if (rc != kSuccess)
                return rc;
        }
        image = std::move(record);
        return kSuccess;
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

// Keeps a reference to the record, which must therefore outlive the canvas. Painting happens on an
// RGB32 copy and reaches the record only through commit().
ImageCanvas::ImageCanvas(ImageRecord& image) : image_(image) {
    if (image.allocated())
        canvas_ = toQImage(image).convertToFormat(QImage::Format_RGB32);
}

// Converts the painted canvas back to the page's depth and overwrites the page's pixels. All steps
// that can fail come before the first row is written, so an error leaves the page unchanged.
int ImageCanvas::commit() {
    if (canvas_.isNull() || !image_.allocated())
        return kErrNoImage;
    if (canvas_.width() != image_.width || canvas_.height() != image_.height)
        return kErrInvalidImageSize;
    try {
        ImageRecord result;
        int rc = fromQImage(canvas_, result, 24);
        if (rc != kSuccess)
            return rc;
        const int bpp = image_.bitsPerPixel;
        // Only pixels are copied back, not the palette, so the indices must refer to the page's
        // existing colours.
        if (bpp <= 8)
            rc = convertColors(result, bpp, kConvertUserPalette,
                               std::span(image_.palette.data(), size_t(image_.colors)));
        else if (bpp != 24)
            rc = convertColors(result, bpp, kConvertTrueColour);
        if (rc != kSuccess)
            return rc;
        // fromQImage() stored picture line y in memory row y; the mark makes scanLine() find the
        // lines in that order.
        result.orientation = RowOrder::TopDown;
        // Keep the page's own row order, resolution and palette size.
        ImageRecord& page = image_;
        // scanLine() counts from the top in both records, so a page with another row order still
        // receives each line in its right place.
        for (int32_t y = 0; y < page.height; ++y)
            std::memcpy(page.scanLine(y), result.scanLine(y), size_t(page.bytesPerLine));
        return kSuccess;
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

}  // namespace pelx::imaging
