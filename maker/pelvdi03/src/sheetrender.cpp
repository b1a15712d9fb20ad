#include "sheetrender.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

#include <QImageReader>
#include "device.h"
#include "pelvdi03.h"

namespace pelx::vdi {

uint8_t applyContrast(uint8_t value, int contrast) {
    if (contrast == 50)
        return value;
    const double k = std::pow(2.0, (std::clamp(contrast, 0, 100) - 50) / 50.0);
    const double v = (value - 127.5) * k + 127.5;
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

void packRows(const QImage& image, int bpp, int contrast, std::vector<uint8_t>* out) {
    std::array<uint8_t, 256> curve{};
    for (int i = 0; i < 256; ++i)
        curve[i] = applyContrast(static_cast<uint8_t>(i), contrast);
    const int w = image.width();
    const size_t rowBytes = rowBytesFor(w, bpp);
    out->assign(rowBytes * static_cast<size_t>(image.height()), 0);
    for (int y = 0; y < image.height(); ++y) {
        uint8_t* dst = out->data() + rowBytes * static_cast<size_t>(y);
        const uchar* src = image.constScanLine(y);
        if (bpp == 24) {  // image is RGB888
            for (int x = 0; x < w; ++x) {
                dst[3 * x + 0] = curve[src[3 * x + 2]];
                dst[3 * x + 1] = curve[src[3 * x + 1]];
                dst[3 * x + 2] = curve[src[3 * x + 0]];
            }
        } else if (bpp == 8) {  // image is Grayscale8
            for (int x = 0; x < w; ++x)
                dst[x] = curve[src[x]];
        } else {
            for (int x = 0; x < w; ++x)
                if (curve[src[x]] < 128)
                    dst[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        }
    }
}

namespace {

// Qt's own conversion to grey is slow for a whole page; this is the same
// luminance in integers.
QImage greyOf(const QImage& rgb32) {
    QImage grey(rgb32.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < rgb32.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(rgb32.constScanLine(y));
        uchar* dst = grey.scanLine(y);
        for (int x = 0; x < rgb32.width(); ++x) {
            const QRgb p = src[x];
            dst[x] =
                static_cast<uchar>((qRed(p) * 77 + qGreen(p) * 150 + qBlue(p) * 29 + 128) >> 8);
        }
    }
    return grey;
}

}  // namespace

LONG renderSheetImage(const QImage& sheet, double dpiX, double dpiY, const ScanSettings& s,
                      RenderedPage* out) {
    if (sheet.isNull() || dpiX <= 0 || dpiY <= 0)
        return VDI_E_SCAN_FAILED;
    const int res = s.outputResolution();
    double sheetW = sheet.width() / dpiX;
    double sheetH = sheet.height() / dpiY;
    // Paper wider than the sensor is fed shrunk to fit; longer paper is cut.
    const double fit = sheetW > kSensorWidthInches ? kSensorWidthInches / sheetW : 1.0;
    sheetW *= fit;
    sheetH *= fit;
    const double shownH = std::min(sheetH, kMaxSheetLengthInches);
    const int width = static_cast<int>(std::lround(kSensorWidthInches * res));
    const int height = std::max(1, static_cast<int>(std::lround(shownH * res)));
    const int paperW = std::min(width, std::max(1, static_cast<int>(std::lround(sheetW * res))));
    const int left = (width - paperW) / 2;
    const int paperH = static_cast<int>(std::lround(sheetH * res));

    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(QRect(left, 0, paperW, paperH), sheet);
    }
    const QImage packed =
        s.bitsPerPixel == 24 ? canvas.convertToFormat(QImage::Format_RGB888) : greyOf(canvas);
    out->info.width = width;
    out->info.height = height;
    out->info.bitsPerPixel = s.bitsPerPixel;
    out->info.xResolution = res;
    out->info.yResolution = res;
    out->info.sheet = QRect(left, 0, paperW, std::min(paperH, height));
    packRows(packed, s.bitsPerPixel, s.contrast, &out->rows);
    return VDI_OK;
}

LONG renderSheet(const std::string& file, int page, const ScanSettings& s, RenderedPage* out) {
    // Qt's reader, not the imaging kit: this runs away from the user-interface
    // thread, and the device keeps its sheets as pictures Qt reads.
    QImageReader reader(QString::fromStdString(file));
    if (page > 1 && !reader.jumpToImage(page - 1))
        return VDI_E_FEEDER_JAM;
    QImage sheet;
    if (!reader.read(&sheet))
        return VDI_E_FEEDER_JAM;
    // A picture without a resolution is taken as an A4-wide page.
    const double dpiX =
        sheet.dotsPerMeterX() > 0 ? sheet.dotsPerMeterX() * 0.0254 : sheet.width() / 8.27;
    const double dpiY = sheet.dotsPerMeterY() > 0 ? sheet.dotsPerMeterY() * 0.0254 : dpiX;
    return renderSheetImage(sheet, dpiX, dpiY, s, out);
}

}  // namespace pelx::vdi
