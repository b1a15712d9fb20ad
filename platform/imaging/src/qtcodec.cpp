// JPEG, PNG and GIF through Qt's image readers and writers. Header facts
// (size, depth, resolution) come from the readers and our own small parse of
// the JFIF and pHYs records, without decoding pixels.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>

#include "bytes.h"
#include "codecs.h"
#include "formatregistry.h"
#include "pelx/imaging/kitresult.h"
#include "pelx/imaging/paint.h"

namespace pelx::imaging::detail {
namespace {

// Both JPEG variants share one Qt handler. A null result marks a format that this codec does not
// take, and qtInfo() and qtEncode() turn it into kErrUnsupportedFormat.
const char* qtFormatName(int32_t format) {
    switch (format) {
        case kFormatJpeg:
        case kFormatJpegProgressive:
            return "jpeg";
        case kFormatPng:
            return "png";
        case kFormatGif:
            return "gif";
        default:
            return nullptr;
    }
}

// Sets Qt's process-wide limit, which is given in megabytes, to the kit's own image limit. The
// static initialiser makes this happen once, however many files are read.
void limitAllocations() {
    static const bool once = [] {
        QImageReader::setAllocationLimit(int(kMaxImageBytes / (1024 * 1024)));
        return true;
    }();
    (void)once;
}

// Density of a JFIF APP0 record, in dots per inch.
void jpegDensity(Bytes file, int32_t& x, int32_t& y) {
    // Starts after the two-byte start marker and walks from segment to segment. x and y keep their
    // values unless a density with a real unit is found.
    ByteReader r(file, 2);
    while (r.remaining() >= 4) {
        if (r.u8() != 0xFF)
            return;
        uint8_t marker = r.u8();
        // These markers stand alone without a length field, so the next marker follows at once.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        // The length counts its own two bytes, so it is measured from here: start + length is the
        // next marker.
        size_t start = r.pos();
        size_t length = size_t(r.u8()) << 8;
        length |= r.u8();
        if (!r.ok() || length < 2)
            return;
        // 14 bytes are the length (2), identifier (5), version (2), unit (1) and two densities
        // (4). The first APP0 record of this size ends the search, whether or not it is JFIF.
        if (marker == 0xE0 && length >= 14) {
            auto id = r.take(5);
            // The identifier is five bytes long because the comparison includes the literal's
            // closing zero.
            if (r.ok() && std::equal(id.begin(), id.end(), "JFIF")) {
                r.skip(2);  // version
                uint8_t unit = r.u8();
                int xd = r.u8() << 8;
                xd |= r.u8();
                int yd = r.u8() << 8;
                yd |= r.u8();
                if (r.ok() && unit == 1)
                    x = xd, y = yd;
                // Unit 2 is dots per centimetre: 118 gives 118 * 2.54 + 0.5 = 300.22, stored as
                // 300. With any other unit the numbers are only an aspect ratio and are ignored.
                if (r.ok() && unit == 2)
                    x = int32_t(xd * 2.54 + 0.5), y = int32_t(yd * 2.54 + 0.5);
            }
            return;
        }
        if (marker == 0xDA)
            return;  // image data starts
        r.seek(start + length);
    }
}

// Reads four bytes without a range check; the caller must make sure that at + 3 lies inside the
// data.
uint32_t be32(Bytes b, size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) |
           b[at + 3];
}

// pHYs chunk of a PNG file, when it is in metres.
void pngDensity(Bytes file, int32_t& x, int32_t& y) {
    // Chunks begin after the 8-byte signature. Each has a length (4), a type (4), the data and a
    // checksum (4), hence 12 bytes besides the data.
    size_t at = 8;
    while (at + 12 <= file.size()) {
        uint32_t length = be32(file, at);
        // The loop condition guarantees at + 12 <= size, so this subtraction cannot wrap, whereas
        // adding a huge length to at might.
        if (length > file.size() - at - 12)
            return;
        const uint8_t* type = file.data() + at + 4;
        if (std::equal(type, type + 4, "pHYs") && length == 9) {
            // The data starts at offset 8: horizontal density at 8, vertical at 12, and the unit
            // byte at 16, where 1 means metres.
            if (file[at + 16] == 1) {
                x = dpiFromPixelsPerMetre(be32(file, at + 8));
                y = dpiFromPixelsPerMetre(be32(file, at + 12));
            }
            return;
        }
        // PNG requires pHYs to come before the image data, so there is no point in searching
        // further.
        if (std::equal(type, type + 4, "IDAT"))
            return;
        at += 12 + length;
    }
}

// These depths must stay in step with the natural depths in fromQImage(): qtDecode() passes the
// value on, and a mismatch would cause a needless colour conversion.
int depthOf(QImage::Format format) {
    switch (format) {
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB:
            return 1;
        case QImage::Format_Indexed8:
        case QImage::Format_Grayscale8:
        case QImage::Format_Grayscale16:
            return 8;
        case QImage::Format_Invalid:
            return 0;
        default:
            return 24;
    }
}

}  // namespace

// Fills info from the header alone. The format and page count are set before the page number is
// checked, so they are valid even when the result is kErrPageNotFound.
int qtInfo(Bytes file, int32_t format, FileInfo& info, int32_t page) {
    const char* name = qtFormatName(format);
    if (!name)
        return kErrUnsupportedFormat;
    limitAllocations();
    // fromRawData() does not copy, so the file bytes must stay alive as long as the buffer and
    // reader are used.
    QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, name);
    if (!reader.canRead())
        return kErrFileCorrupt;
    // A handler that cannot tell the number of images reports 0, which still counts as one page.
    // Only GIF may have more.
    int frames = std::max(reader.imageCount(), 1);
    if (format != kFormatGif)
        frames = 1;
    info.format = format == kFormatJpegProgressive ? kFormatJpeg : format;
    info.pageCount = frames;
    if (page < 1 || page > frames)
        return kErrPageNotFound;
    QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return kErrFileCorrupt;
    info.width = size.width();
    info.height = size.height();
    info.bitsPerPixel = format == kFormatGif ? 8 : depthOf(reader.imageFormat());
    if (info.bitsPerPixel == 0)
        info.bitsPerPixel = 24;
    if (format == kFormatPng)
        pngDensity(file, info.xResolution, info.yResolution);
    if (format == kFormatJpeg)
        jpegDensity(file, info.xResolution, info.yResolution);
    return kSuccess;
}

int qtDecode(Bytes file, int32_t format, int32_t page, ImageRecord& image) {
    FileInfo info;
    int rc = qtInfo(file, format, info, page);
    if (rc != kSuccess)
        return rc;
    // Both limits are tested on the header's size, before any pixels are decoded. The second one
    // assumes 32 bits per pixel, whatever depth the header names.
    if (info.width > kMaxImageDimension || info.height > kMaxImageDimension)
        return kErrImageTooLarge;
    if (bytesPerLineFor(info.width, 32) * uint64_t(info.height) > kMaxImageBytes)
        return kErrImageTooLarge;
    if (format == kFormatPng && info.bitsPerPixel == 24) {
        ImageRecord direct;
        rc = pngDecodeDirect(file, direct);
        if (rc == kSuccess) {
            direct.xResolution = info.xResolution;
            direct.yResolution = info.yResolution;
            image = std::move(direct);
        }
        // kErrUnsupportedFormat from the direct decoder means that Qt should try instead; success
        // and all other errors are final.
        if (rc != kErrUnsupportedFormat)
            return rc;
    }
    QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, qtFormatName(format));
    QImage picture;
    // Frames can only be read in sequence, so page 3 takes three reads. A failure on the wanted
    // frame counts as a corrupt file, an earlier one as a missing page.
    for (int32_t i = 1; i <= page; ++i) {
        picture = reader.read();
        if (picture.isNull())
            return i == page ? kErrFileCorrupt : kErrPageNotFound;
    }
    rc = fromQImage(picture, image, info.bitsPerPixel);
    if (rc != kSuccess)
        return rc;
    // Replaces what fromQImage() derived from the QImage, so that loading and qtInfo() report the
    // same resolution.
    image.xResolution = info.xResolution;
    image.yResolution = info.yResolution;
    return kSuccess;
}

// Writes into a local buffer and fills out only after the writer succeeded. GIF is refused because
// Qt has no writer for it; encodeGif() takes that path.
int qtEncode(const ImageRecord& image, int32_t format, int32_t quality, std::vector<uint8_t>& out) {
    const char* name = qtFormatName(format);
    if (!name || format == kFormatGif)
        return kErrUnsupportedFormat;
    if (format == kFormatPng && image.bitsPerPixel == 24)
        return pngEncodeDirect(image, out);
    QImage picture = toQImage(image);
    if (picture.isNull())
        return kErrNoImage;
    const bool jpeg = format != kFormatPng;
    if (jpeg) {
        // JPEG has no palettes: 8-bit images are written as grey levels, 24-bit ones as colour,
        // and other depths are refused.
        if (image.bitsPerPixel == 8)
            picture = picture.convertToFormat(QImage::Format_Grayscale8);
        else if (image.bitsPerPixel == 24)
            picture = picture.convertToFormat(QImage::Format_RGB888);
        else
            return kErrUnsupportedDepth;
    } else if (image.bitsPerPixel == 24 || image.bitsPerPixel == 16) {
        picture = picture.convertToFormat(QImage::Format_RGB888);
    }
    if (picture.isNull())
        return kErrNoMemory;
    // A resolution of 0 means unknown and leaves the QImage's own density in place.
    if (image.xResolution > 0)
        picture.setDotsPerMeterX(pixelsPerMetreFromDpi(image.xResolution));
    if (image.yResolution > 0)
        picture.setDotsPerMeterY(pixelsPerMetreFromDpi(image.yResolution));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, name);
    if (jpeg) {
        writer.setQuality(jpegQualityFor(quality));
        if (format == kFormatJpegProgressive)
            writer.setProgressiveScanWrite(true);
    }
    if (!writer.write(picture))
        return kErrFileWrite;
    out.assign(data.begin(), data.end());
    return kSuccess;
}

namespace {

// JPEG, PNG and GIF files are read whole; a GIF's frames are its pages.
template <int32_t Format>
class QtSource : public PageSource {
public:
    // Keeps the whole file in memory for the life of the page source, because each later info() or
    // load() reads from bytes_ again.
    int open(const Source& source) {
        int rc = source.view(0, source.size(), holder_, bytes_);
        if (rc != kSuccess)
            return rc;
        FileInfo first;
        rc = qtInfo(bytes_, Format, first, 1);
        pages_ = std::max(first.pageCount, 1);
        return rc == kErrPageNotFound ? kSuccess : rc;
    }
    int32_t pageCount() const override { return pages_; }
    int info(int32_t page, FileInfo& info) override { return qtInfo(bytes_, Format, info, page); }
    // Each load starts a new reader at the first frame, so pages can be asked for in any order.
    // The progress range is not used.
    int load(int32_t page, ImageRecord& image, const ProgressRange&) override {
        return qtDecode(bytes_, Format, page, image);
    }

private:
    FileBytes holder_;
    Bytes bytes_;
    int32_t pages_ = 1;
};

// Hands the page source over only when it opened; on an error pages is left alone.
template <int32_t Format>
int openQt(const Source& source, std::unique_ptr<PageSource>& pages) {
    auto qt = std::make_unique<QtSource<Format>>();
    int rc = qt->open(source);
    if (rc == kSuccess)
        pages = std::move(qt);
    return rc;
}

// The progressive variant is a choice for saving only; qtInfo() reports kFormatJpeg for either.
constexpr int32_t kJpegSaves[] = {kFormatJpeg, kFormatJpegProgressive};
constexpr int32_t kPngSaves[] = {kFormatPng};
constexpr int32_t kGifSaves[] = {kFormatGif};

int encodeQt(const ImageRecord& image, const SaveRequest& r, std::vector<uint8_t>& out,
             const ProgressRange&) {
    // The format comes from the request, not from the table entry, so this one function serves
    // baseline JPEG, progressive JPEG and PNG.
    return qtEncode(image, r.format, r.quality, out);
}

int encodeGif(const ImageRecord& image, const SaveRequest&, std::vector<uint8_t>& out,
              const ProgressRange& progress) {
    return gifEncode(image, out, progress);
}

}  // namespace

// The third magic byte is the start of the next marker, which follows the start marker in every
// JPEG file.
const FormatEntry kJpegEntry{
    kFormatJpeg,
    false,
    [](Bytes h) { return hasMagic(h, "\xFF\xD8\xFF", 3); },
    openQt<kFormatJpeg>,
    kJpegSaves,
    encodeQt,
    nullptr,
};
const FormatEntry kPngEntry{
    kFormatPng,
    false,
    [](Bytes h) { return hasMagic(h, "\x89PNG\r\n\x1A\n", 8); },
    openQt<kFormatPng>,
    kPngSaves,
    encodeQt,
    nullptr,
};
// Both GIF versions are accepted and then handled alike.
const FormatEntry kGifEntry{
    kFormatGif,
    true,
    [](Bytes h) { return hasMagic(h, "GIF87a", 6) || hasMagic(h, "GIF89a", 6); },
    openQt<kFormatGif>,
    kGifSaves,
    encodeGif,
    nullptr,
};

}  // namespace pelx::imaging::detail
