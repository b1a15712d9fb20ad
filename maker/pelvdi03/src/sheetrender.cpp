/*
 * Turns one picture into scanner rows in two stages. Opening measures the sheet in inches, fits it
 * to the sensor's width and fixes the page size, the paper's place and the contrast table; render
 * then draws the asked rows through a small reused band and converts them to 24, 8 or 1 bit.
 * Render relies on what a successful open has set, so open comes first. The file route checks the
 * header, decodes the picture and joins the picture route.
 */
#include "sheetrender.h"

#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "device.h"
#include "pelvdi03.h"

namespace pelx::vdi {

// Moves values away from or towards the middle, 127.5, by a factor of 2 to the power (contrast -
// 50) / 50. At contrast 100 the factor is 2, so 200 becomes 272.5 and is held at 255; at 0 it is
// 0.5, so 200 becomes 164.
uint8_t applyContrast(uint8_t value, int contrast) {
    if (contrast == 50)
        return value;
    const double k = std::pow(2.0, (std::clamp(contrast, 0, 100) - 50) / 50.0);
    const double v = (value - 127.5) * k + 127.5;
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

namespace {

constexpr int kBandRows = 64;

// Returns -1 for an empty size, which the caller takes as unreadable. Lines are padded to whole
// 32-bit words: 10 pixels of 24 bits need 240 bits, so 8 words or 32 bytes.
qint64 decodedBytes(QSize size, QImage::Format format) {
    if (size.isEmpty())
        return -1;
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const qint64 line = (qint64(size.width()) * std::max(depth, 1) + 31) / 32 * 4;
    return line * size.height();
}

// The reader refuses more than its limit; the device's own limit decides.
void allowSheets() {
    // Qt counts this limit in megabytes and holds it for the whole process; the device's limit
    // comes to 256.
    const int mb = static_cast<int>(kMaxSheetBytes / (1024 * 1024));
    if (QImageReader::allocationLimit() < mb)
        QImageReader::setAllocationLimit(mb);
}

// The weights add up to 256, so the shift by 8 divides them out, and 128 rounds to nearest. White
// stays 255 and pure red gives 77.
inline uint8_t greyOf(QRgb p) {
    return static_cast<uint8_t>((qRed(p) * 77 + qGreen(p) * 150 + qBlue(p) * 29 + 128) >> 8);
}

}  // namespace

LONG checkSheetFile(const std::string& file) {
    QImageReader reader(QString::fromStdString(file));
    // An A4 page of 4960 x 7016 pixels at 32 bits takes about 133 MiB and passes; at twice the
    // resolution it takes about 531 MiB and is refused before anything is decoded.
    const qint64 bytes = decodedBytes(reader.size(), reader.imageFormat());
    if (bytes < 0 || bytes > kMaxSheetBytes)
        return VDI_E_FEEDER_JAM;
    return VDI_OK;
}

LONG SheetRenderer::open(const std::string& file, int page, const ScanSettings& s) {
    // Qt's reader, not the imaging kit: this runs away from the user-interface
    // thread, and the device keeps its sheets as pictures Qt reads.
    if (checkSheetFile(file) < 0)
        return VDI_E_FEEDER_JAM;
    allowSheets();
    QImageReader reader(QString::fromStdString(file));
    if (page > 1 && !reader.jumpToImage(page - 1))
        return VDI_E_FEEDER_JAM;
    QImage sheet;
    if (!reader.read(&sheet))
        return VDI_E_FEEDER_JAM;
    // A picture without a resolution is taken as an A4-wide page.
    const double dpiX =
        sheet.dotsPerMeterX() > 0 ? sheet.dotsPerMeterX() * 0.0254 : sheet.width() / 8.27;
    // Without a vertical resolution the pixels are taken as square.
    const double dpiY = sheet.dotsPerMeterY() > 0 ? sheet.dotsPerMeterY() * 0.0254 : dpiX;
    return open(std::move(sheet), dpiX, dpiY, s);
}

LONG SheetRenderer::open(QImage sheet, double dpiX, double dpiY, const ScanSettings& s) {
    if (sheet.isNull() || dpiX <= 0 || dpiY <= 0)
        return VDI_E_SCAN_FAILED;
    const int res = s.outputResolution();
    double sheetW = sheet.width() / dpiX;
    double sheetH = sheet.height() / dpiY;
    // Paper wider than the sensor is fed shrunk to fit; longer paper is cut.
    const double fit = sheetW > kSensorWidthInches ? kSensorWidthInches / sheetW : 1.0;
    // Both sides shrink by the same factor, so the sheet keeps its proportions.
    sheetW *= fit;
    sheetH *= fit;
    const double shownH = std::min(sheetH, kMaxSheetLengthInches);
    const int width = static_cast<int>(std::lround(kSensorWidthInches * res));
    const int height = std::max(1, static_cast<int>(std::lround(shownH * res)));
    const int paperW = std::min(width, std::max(1, static_cast<int>(std::lround(sheetW * res))));
    // Centres the paper: a page 2550 pixels wide with paper of 2480 leaves 35 on the left.
    const int left = (width - paperW) / 2;
    // Taken from the uncut length, unlike the page height. Drawing into the cut height would
    // squash a long sheet instead of cutting it off.
    const int paperH = static_cast<int>(std::lround(sheetH * res));

    band_ = QImage(width, kBandRows, QImage::Format_RGB32);
    if (band_.isNull())
        return VDI_E_NO_MEMORY;
    settings_ = s;
    sheet_ = std::move(sheet);
    paper_ = QRect(left, 0, paperW, paperH);
    info_ = PageInfo{};
    info_.width = width;
    info_.height = height;
    info_.bitsPerPixel = s.bitsPerPixel;
    info_.xResolution = res;
    info_.yResolution = res;
    info_.sheet = QRect(left, 0, paperW, std::min(paperH, height));
    identity_ = s.contrast == 50;
    // Worked out once per sheet, so that render needs a lookup per value and no power function.
    for (int i = 0; i < 256; ++i)
        curve_[i] = applyContrast(static_cast<uint8_t>(i), s.contrast);
    return VDI_OK;
}

void SheetRenderer::render(int y, const RowTarget& target) {
    const int w = info_.width;
    const int bpp = info_.bitsPerPixel;
    const size_t rowBytes = rowBytesFor(w, bpp);
    // Works in bands of at most 64 rows: a request for 150 rows runs as 64, 64 and 22.
    for (int done = 0; done < target.rows;) {
        const int n = std::min(kBandRows, target.rows - done);
        const int top = y + done;
        // The band still holds the rows drawn before, and the paper may not cover all of it; white
        // also serves as the backing.
        band_.fill(Qt::white);
        {
            // The painter's scope ends before the band's pixels are read below.
            QPainter p(&band_);
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            // Shifts page row top to band row 0, so paper_ can stay in page coordinates for each
            // band.
            p.translate(0, -top);
            p.drawImage(paper_, sheet_);
        }
        for (int r = 0; r < n; ++r) {
            const auto* src = reinterpret_cast<const QRgb*>(band_.constScanLine(r));
            uint8_t* dst = target.row(done + r);
            if (bpp == 24 && identity_) {
                for (int x = 0; x < w; ++x) {
                    dst[3 * x + 0] = static_cast<uint8_t>(qBlue(src[x]));
                    dst[3 * x + 1] = static_cast<uint8_t>(qGreen(src[x]));
                    dst[3 * x + 2] = static_cast<uint8_t>(qRed(src[x]));
                }
            } else if (bpp == 24) {
                for (int x = 0; x < w; ++x) {
                    dst[3 * x + 0] = curve_[qBlue(src[x])];
                    dst[3 * x + 1] = curve_[qGreen(src[x])];
                    dst[3 * x + 2] = curve_[qRed(src[x])];
                }
            } else if (bpp == 8 && identity_) {
                for (int x = 0; x < w; ++x)
                    dst[x] = greyOf(src[x]);
            } else if (bpp == 8) {
                for (int x = 0; x < w; ++x)
                    dst[x] = curve_[greyOf(src[x])];
            } else {
                // Only black pixels are set below, so the row must start at zero. Pixel 10 lands
                // in byte 1 as 0x80 >> 2, which is 0x20.
                std::memset(dst, 0, rowBytes);
                for (int x = 0; x < w; ++x)
                    if (curve_[greyOf(src[x])] < 128)
                        dst[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
            }
        }
        done += n;
    }
}

namespace {

// Needs a renderer already opened, since the buffer is sized from its page info. Rows are packed
// without gaps: the stride equals the row's bytes.
LONG renderWhole(SheetRenderer& r, RenderedPage* out) {
    out->info = r.info();
    const size_t rb = rowBytesFor(out->info.width, out->info.bitsPerPixel);
    out->rows.assign(rb * static_cast<size_t>(out->info.height), 0);
    r.render(0, RowTarget{out->rows.data(), rb, out->info.height});
    return VDI_OK;
}

}  // namespace

LONG renderSheetImage(const QImage& sheet, double dpiX, double dpiY, const ScanSettings& s,
                      RenderedPage* out) {
    SheetRenderer r;
    if (const LONG rc = r.open(sheet, dpiX, dpiY, s); rc < 0)
        return rc;
    return renderWhole(r, out);
}

LONG renderSheet(const std::string& file, int page, const ScanSettings& s, RenderedPage* out) {
    SheetRenderer r;
    if (const LONG rc = r.open(file, page, s); rc < 0)
        return rc;
    return renderWhole(r, out);
}

}  // namespace pelx::vdi
