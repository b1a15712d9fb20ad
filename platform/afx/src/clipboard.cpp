/*
 * Moves pictures and text between the program and the system clipboard. A picture is offered in
 * several forms at once, so that programs with different tastes can paste it, and is read back by
 * trying the forms in turn until one decodes. The DIB form is a BMP file without its 14-byte file
 * header, so one helper cuts that header off and the other rebuilds it.
 */
#include "pelx/afx/clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <cstring>

namespace pelx::afx {

std::vector<unsigned char> ImageToDib(const QImage& image) {
    if (image.isNull())
        return {};
    QByteArray bmp;
    QBuffer buf(&bmp);
    buf.open(QIODevice::WriteOnly);
    // A result of 14 bytes or fewer would hold nothing after the file header.
    if (!image.save(&buf, "BMP") || bmp.size() <= 14)
        return {};
    return {bmp.begin() + 14, bmp.end()};
}

// Gives a null image when the data is too short, the header size is implausible or Qt cannot
// decode the result.
QImage DibToImage(const unsigned char* data, size_t size) {
    if (!data || size < 40)
        return {};
    uint32_t headerSize = 0;
    std::memcpy(&headerSize, data, 4);
    if (headerSize < 40 || headerSize > size)
        return {};
    uint16_t bits = 0;
    uint32_t used = 0;
    // The fields are copied out bytewise because the buffer need not be aligned: bits per pixel at
    // offset 14, colours used at 32.
    std::memcpy(&bits, data + 14, 2);
    std::memcpy(&used, data + 32, 4);
    // Up to 8 bits a pixel there is a palette, and a used count of 0 means a full one. An 8-bit
    // picture with a 40-byte header thus has 256 entries of 4 bytes, and its pixels start at 14 +
    // 40 + 1024 = 1078.
    const uint32_t colours = bits <= 8 ? (used ? used : (1u << bits)) : 0;
    const uint64_t offset = 14ull + headerSize + colours * 4ull;
    // Header and palette must fit in the data. The sum is made in 64 bits, so a huge colour count
    // cannot wrap around and pass.
    if (offset - 14 > size)
        return {};
    // Qt reads a BMP file: put the file header back.
    QByteArray file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    const uint32_t total = static_cast<uint32_t>(14 + size);
    const uint32_t off = static_cast<uint32_t>(offset);
    std::memcpy(file.data() + 2, &total, 4);
    std::memcpy(file.data() + 10, &off, 4);
    file.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QImage img;
    img.loadFromData(file, "BMP");
    return img;
}

bool SetClipboardImage(const QImage& image) {
    if (image.isNull())
        return false;
    auto* mime = new QMimeData;
    const auto dib = ImageToDib(image);
    const QByteArray dibBytes(reinterpret_cast<const char*>(dib.data()),
                              static_cast<qsizetype>(dib.size()));
    mime->setData(kDibMime, dibBytes);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    image.save(&buf, "PNG");
    mime->setData(kPngMime, png);
    mime->setImageData(image);
    // The clipboard takes ownership of the mime object.
    QGuiApplication::clipboard()->setMimeData(mime);
    return true;
}

QImage GetClipboardImage() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return {};
    if (mime->hasFormat(kDibMime)) {
        const QByteArray d = mime->data(kDibMime);
        QImage img = DibToImage(reinterpret_cast<const unsigned char*>(d.constData()),
                                static_cast<size_t>(d.size()));
        // A form that is present but does not decode is passed over in favour of the next.
        if (!img.isNull())
            return img;
    }
    if (mime->hasFormat(kPngMime)) {
        QImage img;
        if (img.loadFromData(mime->data(kPngMime), "PNG"))
            return img;
    }
    if (mime->hasFormat(kBmpMime)) {
        QImage img;
        if (img.loadFromData(mime->data(kBmpMime), "BMP"))
            return img;
    }
    if (mime->hasImage())
        return qvariant_cast<QImage>(mime->imageData());
    return {};
}

bool IsClipboardImageAvailable() {
    // Decodes the picture in full, so true means that it can really be read, at the cost of a
    // whole paste.
    return !GetClipboardImage().isNull();
}

bool SetClipboardText(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    return true;
}

std::string GetClipboardText() {
    return QGuiApplication::clipboard()->text().toStdString();
}

}  // namespace pelx::afx
