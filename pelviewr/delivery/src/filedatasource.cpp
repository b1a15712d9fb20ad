/*
 * Offers a BMP file as clipboard or drag data in two formats, BMP as stored and PNG converted on
 * request. The file is read only when a receiver asks for the data, so it must stay in place until
 * then.
 */
#include "pelx/delivery/filedatasource.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include "pelx/win/namedevent.h"

namespace pelx::delivery {

namespace {
constexpr qint64 kFileHeader = 14;
const char* const kBmp = "image/bmp";
const char* const kPng = "image/png";
}  // namespace

CFileDataSource::CFileDataSource(std::string path, std::string eventName)
    : path_(std::move(path)), eventName_(std::move(eventName)) {}

QStringList CFileDataSource::formats() const {
    return {kBmp, kPng};
}

bool CFileDataSource::hasFormat(const QString& mimeType) const {
    return formats().contains(mimeType);
}

QVariant CFileDataSource::retrieveData(const QString& mimeType, QMetaType) const {
    if (!hasFormat(mimeType))
        return {};
    QFile file(QString::fromStdString(path_));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    QByteArray bytes = file.readAll();
    // A size that differs from the bytes read means the read was cut short, and such data is not
    // passed on.
    if (size <= kFileHeader || bytes.size() != size)
        return {};  // unreadable or no more than a header: nothing, no event
    if (mimeType == kPng) {
        const QImage image = QImage::fromData(bytes, "BMP");
        if (image.isNull())
            return {};
        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        if (!image.save(&out, "PNG"))
            return {};
        bytes = png;
    }
    // Signalled last, after reading and any conversion have succeeded, so a waiter never takes a
    // failed request for a fetched picture. If the event cannot be created, the data is still
    // returned.
    if (auto event = pelx::win::NamedEvent::create(eventName_, false, false))
        event->set();
    return bytes;
}

}  // namespace pelx::delivery
