/*
 * Loads a picture with its mask and paints it centred in a control, shrunk if needed but never
 * enlarged past its natural size. paintPagePicture() gets a target in logical units from
 * pictureRect(), has maskedPicture() turn the mask into alpha, scales to device pixels and draws.
 * combineMasked() blends straight onto a given background instead.
 */
#include "pelx/sheets/pagepicture.h"

#include <QPaintDevice>
#include <QPainter>

#include "pelx/resimage.h"

namespace pelx::sheets {

std::shared_ptr<const PagePictures> loadPagePictures(HINSTANCE module, UINT pictureId,
                                                     UINT maskId) {
    auto p = std::make_shared<PagePictures>();
    p->pictureId = pictureId;
    p->maskId = maskId;
    if (module && pictureId && maskId) {
        p->picture = pelx::res::loadBitmap(module, pictureId);
        p->mask = pelx::res::loadBitmap(module, maskId);
    }
    // The result is never null: a failed load leaves both images empty but keeps the ids. Sizes
    // must match because the pixel loops use one image's coordinates for the other.
    if (!p->valid() || p->picture.size() != p->mask.size()) {
        p->picture = QImage();
        p->mask = QImage();
    }
    return p;
}

QImage combineMasked(const QImage& background, const QImage& mask, const QImage& picture) {
    QImage out = background.convertToFormat(QImage::Format_RGB32);
    const QImage m = mask.convertToFormat(QImage::Format_RGB32);
    const QImage p = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        const auto* mr = reinterpret_cast<const QRgb*>(m.constScanLine(y));
        const auto* pr = reinterpret_cast<const QRgb*>(p.constScanLine(y));
        // A white mask pixel keeps the background and a black one clears it for the picture.
        // Background 336699 with mask FFFFFF and picture 000000 stays 336699; mask 000000 with
        // picture 102030 gives 102030.
        for (int x = 0; x < out.width(); ++x)
            o[x] = ((o[x] & mr[x]) | pr[x]) | 0xFF000000u;
    }
    return out;
}

QImage maskedPicture(const QImage& picture, const QImage& mask) {
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    const QImage m = mask.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        const auto* mr = reinterpret_cast<const QRgb*>(m.constScanLine(y));
        for (int x = 0; x < out.width(); ++x)
            o[x] = qRgba(qRed(o[x]), qGreen(o[x]), qBlue(o[x]), 255 - qGray(mr[x]));
    }
    return out;
}

QRect pictureRect(const QRect& control, const QSize& picture, qreal dpr) {
    if (picture.isEmpty() || control.isEmpty())
        return {};
    // At a dpr of 2, a 200x100 picture is naturally 100x50. A 60x60 control shrinks it to 60x30,
    // placed 15 down; a 300x300 control leaves it at 100x50.
    QSizeF natural = QSizeF(picture) / (dpr > 0 ? dpr : 1.0);
    QSizeF fit = natural.scaled(QSizeF(control.size()), Qt::KeepAspectRatio);
    if (fit.width() > natural.width())
        fit = natural;
    const QSize s = fit.toSize();
    return QRect(control.x() + (control.width() - s.width()) / 2,
                 control.y() + (control.height() - s.height()) / 2, s.width(), s.height());
}

void paintPagePicture(QPainter& painter, const QRect& control, const PagePictures& pictures) {
    if (!pictures.valid())
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The 2.0 is the density assumed for the picture itself. The screen's own dpr only decides how
    // many pixels fill the target.
    const QRect target = pictureRect(control, pictures.picture.size(), 2.0);
    if (target.isEmpty())
        return;
    const QImage art = maskedPicture(pictures.picture, pictures.mask);
    const QSize pixels = (QSizeF(target.size()) * dpr).toSize();
    QImage scaled = art.size() == pixels
                        ? art
                        : art.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Without this, a screen with a ratio of 2 would draw the image at twice the target's size.
    scaled.setDevicePixelRatio(dpr);
    painter.drawImage(target.topLeft(), scaled);
}

}  // namespace pelx::sheets
