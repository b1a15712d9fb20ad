/*
 * Turns an image record into the data and PDF object text of one page. G4 and JPEG pages are first
 * coded by libtiff or the kit's JPEG writer and then pass through pageFromCoded, the same way that
 * bytes taken from a file can go; Flate pages are packed and compressed here directly.
 * looksLikePhoto supplies the measure for choosing between lossless and JPEG, and parseJpegHeader
 * reads size and components from the coded bytes themselves. The encoders return kit results, and
 * a page is complete only on kSuccess.
 */
#include "pageencoding.h"

#include <zlib.h>

#include <array>
#include <cstdio>
#include <string>

#include "memorytiff.h"
#include "pelx/imaging/convert.h"
#include "pelx/imaging/fileformat.h"
#include "pelx/imaging/fileio.h"
#include "pelx/imaging/kitresult.h"

namespace pelx::imaging::pdf {
namespace {

int luminance(uint32_t rgb) {
    return int((((rgb >> 16) & 0xff) * 299 + ((rgb >> 8) & 0xff) * 587 + (rgb & 0xff) * 114) /
               1000);
}

void setGeometry(const ImageRecord& image, Page& page) {
    page.width = image.width;
    page.height = image.height;
    page.xResolution = image.xResolution;
    page.yResolution = image.yResolution;
}

// Only a full 256-entry palette in which entry i is the grey i counts: the pixel bytes are then
// grey values already and need no palette in the PDF.
bool isGreyRamp(const ImageRecord& image) {
    if (image.bitsPerPixel != 8 || image.colors != 256)
        return false;
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& e = image.palette[std::size_t(i)];
        if (e.red != i || e.green != i || e.blue != i)
            return false;
    }
    return true;
}

std::string indexedSpace(const ImageRecord& image) {
    // A colour count of 0 stands for a full palette, 16 entries at 4 bits. PDF wants the highest
    // index, not the count: two colours, black and white, give "[/Indexed /DeviceRGB 1
    // <000000ffffff>]".
    const int n = image.colors > 0 ? image.colors : (1 << image.bitsPerPixel);
    std::string s = "[/Indexed /DeviceRGB " + std::to_string(n - 1) + " <";
    char hex[8];
    for (int i = 0; i < n; ++i) {
        const PaletteEntry& e = image.palette[std::size_t(i)];
        std::snprintf(hex, sizeof hex, "%02x%02x%02x", e.red, e.green, e.blue);
        s += hex;
    }
    return s + ">]";
}

int deflate(const std::vector<uint8_t>& raw, std::vector<uint8_t>& out) {
    // compressBound gives the worst case, so the buffer can't be too small. compress2 then sets
    // `size` to the length used, and the vector is cut to it.
    uLongf size = compressBound(uLong(raw.size()));
    out.resize(size);
    if (compress2(out.data(), &size, raw.data(), uLong(raw.size()), 6) != Z_OK)
        return kErrNoMemory;
    out.resize(size);
    return kSuccess;
}

}  // namespace

bool looksLikePhoto(const ImageRecord& image) {
    // Sample every 4th pixel of every 4th row; a document is mostly paper,
    // i.e. most samples lie near the most common brightness.
    std::array<uint32_t, 256> histogram{};
    uint32_t samples = 0;
    for (int32_t y = 0; y < image.height; y += 4)
        for (int32_t x = 0; x < image.width; x += 4, ++samples)
            ++histogram[std::size_t(luminance(pixelRgb(image, x, y)))];
    if (samples == 0)
        return false;
    std::size_t peak = 0;
    // On a tie the darker brightness wins, as only a strictly higher count replaces the peak.
    for (std::size_t i = 1; i < 256; ++i)
        if (histogram[i] > histogram[peak])
            peak = i;
    uint32_t nearPaper = 0;
    // The window is the peak and 12 levels on either side, cut off at 0 and 255. The lower end is
    // tested first because the index is unsigned: a peak of 5 gives 0 to 17.
    for (std::size_t i = peak >= 12 ? peak - 12 : 0; i <= std::min<std::size_t>(255, peak + 12);
         ++i)
        nearPaper += histogram[i];
    // Under 60 percent near the peak means a photo. Of 1000 samples, 599 near it give 5990 < 6000
    // and so a photo, 600 don't.
    return nearPaper * 10 < samples * 6;
}

int encodeG4(const ImageRecord& image, Page& page) {
    // Nothing is thresholded here, so the caller has to bring deeper images down to 1 bit first.
    if (image.bitsPerPixel != 1)
        return kErrUnsupportedDepth;
    // Coded min-is-white (1 = black, the fax convention), whatever the palette.
    const PaletteEntry& p0 = image.palette[0];
    const PaletteEntry& p1 = image.palette[1];
    // With entry 0 black and entry 1 white, 0 < 255 holds and each byte is flipped, so black
    // pixels become 1 bits. Two entries of equal brightness are left as they are.
    const bool invert = luminance((uint32_t(p0.red) << 16) | (uint32_t(p0.green) << 8) | p0.blue) <
                        luminance((uint32_t(p1.red) << 16) | (uint32_t(p1.green) << 8) | p1.blue);
    std::vector<uint8_t> tiff;
    MemoryTiff stream{&tiff};
    {
        // The inner block closes the writer before the same buffer is opened for reading below.
        TiffHandle t = openMemoryTiff(stream, "w");
        if (!t)
            return kErrNoMemory;
        TIFFSetField(t.get(), TIFFTAG_IMAGEWIDTH, uint32_t(image.width));
        TIFFSetField(t.get(), TIFFTAG_IMAGELENGTH, uint32_t(image.height));
        TIFFSetField(t.get(), TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(t.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(t.get(), TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(t.get(), TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
        // The whole image goes into one strip, because a PDF page embeds a single run of G4 data;
        // the strip count is checked after reopening.
        TIFFSetField(t.get(), TIFFTAG_ROWSPERSTRIP, uint32_t(image.height));
        const std::size_t rowBytes = (std::size_t(image.width) + 7) / 8;
        std::vector<uint8_t> row(rowBytes);
        for (int32_t y = 0; y < image.height; ++y) {
            const uint8_t* src = image.scanLine(y);
            for (std::size_t i = 0; i < rowBytes; ++i)
                row[i] = invert ? uint8_t(~src[i]) : src[i];
            if (TIFFWriteScanline(t.get(), row.data(), uint32_t(y), 0) < 0)
                return kErrNoMemory;
        }
        if (!TIFFWriteDirectory(t.get()))
            return kErrNoMemory;
    }
    CodedImage coded;
    {
        TiffHandle t = openMemoryTiff(stream, "r");
        if (!t || TIFFNumberOfStrips(t.get()) != 1)
            return kErrFailure;
        // Only the coded strip is wanted, without the TIFF header and tags around it.
        const tmsize_t size = TIFFRawStripSize(t.get(), 0);
        if (size <= 0)
            return kErrFailure;
        coded.bytes.resize(std::size_t(size));
        if (TIFFReadRawStrip(t.get(), 0, coded.bytes.data(), size) != size)
            return kErrFailure;
    }
    // minIsBlack keeps its default of false, which matches the min-is-white coding above.
    coded.coding = PdfCoding::G4;
    coded.width = image.width;
    coded.height = image.height;
    coded.xResolution = image.xResolution;
    coded.yResolution = image.yResolution;
    return pageFromCoded(std::move(coded), page);
}

int encodeFlate(const ImageRecord& image, Page& page) {
    const int bpp = image.bitsPerPixel;
    std::vector<uint8_t> raw;
    setGeometry(image, page);
    page.coding = PdfCoding::Flate;
    if (bpp <= 8) {
        // PDF rows end at the next full byte, so just that much of each scan line is copied: 101
        // pixels at 4 bits are 404 bits, or 51 bytes.
        const std::size_t rowBytes = (std::size_t(image.width) * std::size_t(bpp) + 7) / 8;
        raw.reserve(rowBytes * std::size_t(image.height));
        for (int32_t y = 0; y < image.height; ++y)
            raw.insert(raw.end(), image.scanLine(y), image.scanLine(y) + rowBytes);
        page.bitsPerComponent = bpp;
        page.colourSpace = isGreyRamp(image) ? "/DeviceGray" : indexedSpace(image);
    } else {
        raw.reserve(std::size_t(image.width) * 3 * std::size_t(image.height));
        for (int32_t y = 0; y < image.height; ++y)
            for (int32_t x = 0; x < image.width; ++x) {
                // Deeper images go through pixelRgb, so the stored order is red, green, blue
                // whatever the record's own layout.
                const uint32_t rgb = pixelRgb(image, x, y);
                raw.push_back(uint8_t(rgb >> 16));
                raw.push_back(uint8_t(rgb >> 8));
                raw.push_back(uint8_t(rgb));
            }
        page.bitsPerComponent = 8;
        page.colourSpace = "/DeviceRGB";
    }
    return deflate(raw, page.data);
}

int encodeJpeg(const ImageRecord& image, int32_t kitQuality, Page& page) {
    const ImageRecord* source = &image;
    ImageRecord converted;
    // JPEG has no palettes, so a coloured one is expanded to 24 bits and grey below 8 bits is
    // raised to 8. The work is done on a copy, as the caller's image must not change; other images
    // are passed on directly.
    if (image.bitsPerPixel <= 8 && !isGreyScale(image)) {
        if (int r = copyImage(converted, image); r != kSuccess)
            return r;
        if (int r = convertTo24(converted); r != kSuccess)
            return r;
        source = &converted;
    } else if (image.bitsPerPixel < 8) {
        if (int r = copyImage(converted, image); r != kSuccess)
            return r;
        if (int r = convertToGrey8(converted); r != kSuccess)
            return r;
        source = &converted;
    }
    CodedImage coded;
    SaveOptions options;
    options.format = kFormatJpeg;
    options.quality = kitQuality;
    if (int r = saveToMemory(coded.bytes, *source, options); r != kSuccess)
        return r;
    coded.coding = PdfCoding::Jpeg;
    // The frame is read back from the coded bytes, so that the page describes what the writer
    // really produced, above all whether it has one component or three.
    const std::optional<JpegFrame> frame = parseJpegHeader(coded.bytes);
    if (!frame || !frame->embeddable())
        return kErrFailure;
    coded.width = frame->width;
    coded.height = frame->height;
    coded.components = frame->components;
    coded.xResolution = image.xResolution;
    coded.yResolution = image.yResolution;
    return pageFromCoded(std::move(coded), page);
}

// Expects a fresh page, as decodeParms is set only for G4. The bytes are moved last, so a refused
// image keeps them.
int pageFromCoded(CodedImage&& coded, Page& page) {
    if (coded.width <= 0 || coded.height <= 0 || coded.bytes.empty())
        return kErrInvalidParameter;
    page.width = coded.width;
    page.height = coded.height;
    page.xResolution = coded.xResolution;
    page.yResolution = coded.yResolution;
    page.coding = coded.coding;
    if (coded.coding == PdfCoding::G4) {
        page.colourSpace = "/DeviceGray";
        page.bitsPerComponent = 1;
        // G4 codes runs of 0 bits as white; a reader shows them white unless
        // BlackIs1 is set, which a min-is-black page needs.
        page.decodeParms = "<< /K -1 /Columns " + std::to_string(coded.width) + " /Rows " +
                           std::to_string(coded.height) +
                           (coded.minIsBlack ? " /BlackIs1 true" : "") + " >>";
    } else if (coded.coding == PdfCoding::Jpeg) {
        if (coded.components != 1 && coded.components != 3)
            return kErrUnsupportedFormat;
        page.colourSpace = coded.components == 1 ? "/DeviceGray" : "/DeviceRGB";
        page.bitsPerComponent = 8;
    } else {
        return kErrInvalidParameter;
    }
    page.data = std::move(coded.bytes);
    return kSuccess;
}

std::optional<JpegFrame> parseJpegHeader(std::span<const uint8_t> b) {
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return std::nullopt;
    std::size_t i = 2;
    // Walks from segment to segment up to the first frame header. Four bytes must be left each
    // time, for the marker and its length.
    while (i + 4 <= b.size()) {
        if (b[i] != 0xFF)
            return std::nullopt;
        const uint8_t marker = b[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        // The length counts its own two bytes but not the marker, hence the 2 added at each step:
        // a segment of length 16 at offset 2 is followed by the next one at 20.
        const std::size_t length = (std::size_t(b[i + 2]) << 8) | b[i + 3];
        if (length < 2 || i + 2 + length > b.size())
            return std::nullopt;
        // The three markers left out lie in the frame range but don't start a frame; C4, for one,
        // carries Huffman tables.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Length 8 reaches up to b[i + 9], the component count, so together with the check
            // above the reads below stay inside the data.
            if (length < 8)
                return std::nullopt;
            JpegFrame f;
            f.marker = marker;
            f.precision = b[i + 4];
            // Sizes are stored high byte first: 0x06 0xC0 is 1728.
            f.height = int32_t((b[i + 5] << 8) | b[i + 6]);
            f.width = int32_t((b[i + 7] << 8) | b[i + 8]);
            f.components = b[i + 9];
            if (f.width <= 0 || f.height <= 0)
                return std::nullopt;
            return f;
        }
        if (marker == 0xDA || marker == 0xD9)
            return std::nullopt;  // scan before any frame
        i += 2 + length;
    }
    return std::nullopt;
}

// Separate from parsing, so that callers can tell a damaged header from a sound one of a kind that
// isn't embedded, such as a lossless (C3) frame or four components.
bool JpegFrame::embeddable() const {
    // What every PDF reader decodes: 8-bit Huffman-coded baseline, extended
    // or progressive frames, grey or colour.
    return precision == 8 && (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) &&
           (components == 1 || components == 3);
}

}  // namespace pelx::imaging::pdf
